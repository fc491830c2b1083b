#include "platform/log.h"

#include <gtest/gtest.h>
#include <syslog.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "support/root.h"

TEST(Log, TestRootKeepsLinesAndSinkSeesThem) {
  vxm::test::TestRoot root;
  std::vector<std::string> seen;
  vxm::log::SetSink(
      [&](int prio, const std::string& m) { seen.push_back(std::to_string(prio) + m); });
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

namespace {

std::vector<std::string> gHaLines;

// A writer of the cluster library's kind, which the cluster prefix is handed.
__attribute__((format(printf, 2, 3))) void HaWrite(int prio, const char* fmt, ...) {
  EXPECT_EQ(prio, LOG_NOTICE);
  va_list ap;
  va_start(ap, fmt);
  char buf[256];
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  gHaLines.push_back(buf);
}

}  // namespace

// The prefixes other code pins in its lines: the text and the priority each
// macro gives, and the line it stands on.
TEST(Log, PrefixMacrosWriteTheSystemFormats) {
  vxm::test::TestRoot root;
  std::vector<std::pair<int, std::string>> seen;
  vxm::log::SetSink([&](int prio, const std::string& m) { seen.emplace_back(prio, m); });
  const int at = __LINE__ + 1;
  VXM_LOG_AT("updater", "Start %s", "now");
  VXM_LOG_SRC(LOG_DEBUG, "fs_info_get", "bad parameter");
  VXM_LOG_SRC_LINE(LOG_AUTH | LOG_INFO, "smart", 77, "WARNING: %s", "set");
  VXM_LOG_FUNC(LOG_ERR, "parameter error");
  VXM_LOG_OP(LOG_WARNING, "UPDTExecute", "ret = %d", -1);
  VXM_LOG_HA(HaWrite, LOG_NOTICE, "NOTICE", "node %s", "b");
  VXM_LOG_NAMED(LOG_ERR, "UPDTDoPatch", "skip updating [%s]", "vendor");
  vxm::log::SetSink({});
  const std::string func = __func__;
  const std::vector<std::pair<int, std::string>> want = {
      {LOG_ERR, "updater:" + std::to_string(at) + " Start now"},
      {LOG_DEBUG, "fs_info_get:" + std::to_string(at + 1) + " bad parameter"},
      {LOG_AUTH | LOG_INFO, "smart:77 WARNING: set"},
      {LOG_ERR, func + "(" + std::to_string(at + 3) + "): parameter error"},
      {LOG_WARNING, "UPDTExecute(" + std::to_string(at + 4) + "): ret = -1"},
      {LOG_ERR, "UPDTDoPatch: skip updating [vendor]"},
  };
  EXPECT_EQ(seen, want);
  ASSERT_EQ(gHaLines.size(), 1u);
  EXPECT_EQ(gHaLines[0], "[HA-NOTICE] log_test.cpp:" + std::to_string(at + 5) + ": node b");
}
