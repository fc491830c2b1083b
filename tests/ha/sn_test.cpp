#include <string>

#include "ha/ha.h"
#include "ha_fixture.h"
#include "vlibc/errstate.h"

namespace vxm::test {
namespace {

TEST(HaGetSN, ConfigurationThenKernel) {
  struct Case {
    const char* label;
    int custom;
    const char* conf;    // value of the key, nullptr: no key
    const char* kernel;  // nullptr: no file
    int size;
    int rc;
    std::string want;
    bool tooSmall;
  } cases[] = {
      {"configured serial, cut", 0, "HA12345678", "KERNEL00\n", 6, 0, "HA123", false},
      {"kernel serial without its line end", 0, nullptr, "KERNEL00\n", 20, 0, "KERNEL00", false},
      {"kernel serial without a line end", 0, nullptr, "KERNEL00", 20, 0, "KERNEL00", false},
      {"kernel serial too long for the buffer", 0, nullptr, "KERNEL00\n", 8, 0, "", true},
      {"custom serial of 31 in 31 bytes: terminated", 1, "C234567890123456789012345678901", nullptr,
       31, 0, "C23456789012345678901234567890", false},
      {"custom serial from the kernel", 1, nullptr, "CUSTOM\n", 20, 0, "CUSTOM", false},
      {"nothing anywhere", 0, nullptr, nullptr, 20, -1, "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    HaRoot root;
    if (c.conf) root.Conf({{c.custom ? "ha_sn_custom" : "ha_sn", c.conf}});
    if (c.kernel)
      root.Write(c.custom ? "/proc/sys/kernel/vorn_custom_serial" : "/proc/sys/kernel/vorn_serial",
                 c.kernel);
    std::string buf(static_cast<size_t>(c.size) + 1, '\x7f');
    VLIBCErrSet(0, "test");
    EXPECT_EQ(HAGetSN(c.custom, buf.data(), c.size), c.rc);
    if (c.rc != 0) continue;
    EXPECT_EQ(std::string(buf.c_str()), c.want);
    EXPECT_EQ(buf[static_cast<size_t>(c.size)], '\x7f');
    EXPECT_EQ(VLIBCErrGet() == VLIBC_ERR_BAD_PARAM, c.tooSmall);
    if (c.tooSmall) {
      EXPECT_EQ(buf.substr(0, static_cast<size_t>(c.size)),
                std::string(static_cast<size_t>(c.size), '\0'));
    }
    EXPECT_EQ(root.Logged("Failed to get HA serial number from conf."), c.conf == nullptr);
  }
}

TEST(HaGetSN, BadBuffer) {
  HaRoot root;
  char buf[4];
  EXPECT_EQ(HAGetSN(0, buf, 0), -1);
  EXPECT_EQ(HAGetSN(0, nullptr, 4), -1);
  EXPECT_TRUE(root.Logged("Invalid argument"));
  EXPECT_FALSE(root.Logged("Failed to get HA serial number"));
}

}  // namespace
}  // namespace vxm::test
