#include <gtest/gtest.h>

#include <string>

#include "hw/hw.h"
#include "support/root.h"
#include "vlibc/conf.h"

namespace {

using vxm::test::Contains;
using vxm::test::TestRoot;

TEST(DiskSysDevicePathGet, ByPlatformSettings) {
  struct Case {
    const char* raid;
    const char* ali;
    const char* want;
  };
  const Case cases[] = {
      {"yes", "yes", "/dev/md0"},  // the RAID setting wins
      {"yes", "no", "/dev/md0"},  {"no", "yes", "/dev/sda5"},
      {"no", "no", "/dev/sda1"},  {nullptr, nullptr, "/dev/sda1"},  // settings absent
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.want);
    TestRoot root;
    std::string conf;
    if (c.raid) conf += std::string("supportraid=\"") + c.raid + "\"\n";
    if (c.ali) conf += std::string("ali_vxm=\"") + c.ali + "\"\n";
    root.Write(VLIBC_DEFAULTS_CONF, conf);
    VLIBCConfResetCache();
    char buf[32] = "junk";
    ASSERT_EQ(VORNDiskSysDevicePathGet(buf, sizeof buf), 0);
    EXPECT_STREQ(buf, c.want);
    // Exactly the path and its terminator fit.
    char exact[10];
    EXPECT_EQ(VORNDiskSysDevicePathGet(exact, static_cast<int>(std::string(c.want).size()) + 1), 0);
    EXPECT_STREQ(exact, c.want);
  }
  VLIBCConfResetCache();
}

TEST(DiskSysDevicePathGet, BadOrSmallBuffer) {
  TestRoot root;
  root.Write(VLIBC_DEFAULTS_CONF, "supportraid=\"no\"\n");
  VLIBCConfResetCache();
  char buf[16];
  EXPECT_EQ(VORNDiskSysDevicePathGet(nullptr, 16), -1);
  EXPECT_EQ(VORNDiskSysDevicePathGet(buf, 0), -1);
  EXPECT_TRUE(Contains(root.SyslogLines(),
                       "out put szDevPath can not be NULL and path length can't be zero"));
  // Refused rather than cut to "/dev/", which names no partition.
  EXPECT_EQ(VORNDiskSysDevicePathGet(buf, 6), -1);
  EXPECT_STREQ(buf, "");
  VLIBCConfResetCache();
}

}  // namespace
