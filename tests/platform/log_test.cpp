#include "platform/log.h"

#include <gtest/gtest.h>
#include <syslog.h>

#include "support/root.h"

TEST(Log, TestRootKeepsLinesAndSinkSeesThem) {
  vxm::test::TestRoot root;
  std::vector<std::string> seen;
  vxm::log::SetSink([&](int prio, const std::string& m) { seen.push_back(std::to_string(prio) + m); });
  vxm::log::SetIdent("updater");
  vxm::log::Syslog(LOG_ERR, "%s:%d Start of the updater...", "updater.c", 12);
  vxm::log::Syslog(LOG_AUTH | LOG_ERR, "ERROR: %s", "x");
  vxm::log::SetSink({});
  auto lines = root.SyslogLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "<3> updater: updater.c:12 Start of the updater...");
  EXPECT_EQ(lines[1], "<35> updater: ERROR: x");
  EXPECT_EQ(seen.size(), 2u);
}
