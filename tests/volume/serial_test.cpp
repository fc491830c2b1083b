// Serial numbers from the kernel, the chassis file and a virtual instance:
// the length rule, the line end, and the getters that ask the cluster first.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <string>

#include "support/child.h"
#include "support/root.h"
#include "vlibc/conf.h"
#include "vlibc/errstate.h"
#include "volume/volume.h"

namespace {

TEST(DeviceSerial, KernelEntryCases) {
  struct Case {
    const char* content;  // nullptr: no file
    int size;
    int kind;
    int rc;
    const char* text;  // nullptr: buffer untouched
    int err;
  } cases[] = {
      {"1234ABCD5678\n", 13, 0, 0, "1234ABCD5678", 0},
      {"1234ABCD5678", 12, 0, 0, "", VLIBC_ERR_BAD_PARAM},  // does not fit: emptied
      {"1234ABCD5678\n\n", 64, 0, 0, "1234ABCD5678\n", 0},  // one line end only
      {"", 8, 0, 0, "", 0},
      {"CUSTOM1\n", 8, 1, 0, "CUSTOM1", 0},
      {"1234", 8, 2, -1, nullptr, 0},
      {nullptr, 8, 0, -1, nullptr, 0},
      {"1234", 0, 0, -1, nullptr, VLIBC_ERR_BAD_PARAM},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.content ? c.content : "(none)") + " size " + std::to_string(c.size) +
                 " kind " + std::to_string(c.kind));
    vxm::test::TestRoot root;
    const char* file =
        c.kind == 1 ? "/proc/sys/kernel/vorn_custom_serial" : "/proc/sys/kernel/vorn_serial";
    if (c.content) root.Write(file, c.content);
    char buf[64];
    std::memset(buf, 'x', sizeof buf);
    VLIBCErrSetEx(0, "", 0);
    EXPECT_EQ(VORNDSInfoGetSerialNumber(buf, c.size, c.kind), c.rc);
    if (c.text)
      EXPECT_STREQ(buf, c.text);
    else
      EXPECT_EQ(buf[0], 'x');
    if (c.err) {
      EXPECT_EQ(VLIBCErrGet(), c.err);
    }
    if (c.text && c.text[0] == '\0' && c.err) {
      for (int i = 0; i < c.size; ++i) EXPECT_EQ(buf[i], '\0');
    }
  }
}

TEST(DeviceSerial, LongKernelEntryIsReadTo35Bytes) {
  vxm::test::TestRoot root;
  root.Write("/proc/sys/kernel/vorn_serial", std::string(40, 'A'));
  char buf[64];
  ASSERT_EQ(VORNDSInfoGetPlainSerial(buf, sizeof buf), 0);
  EXPECT_EQ(std::string(buf), std::string(35, 'A'));
}

TEST(DeviceSerial, ChassisSerialIsTrimmed) {
  vxm::test::TestRoot root;
  char buf[16];
  EXPECT_EQ(VORNChassisSerialGet(buf, sizeof buf), -1);
  EXPECT_EQ(VLIBCErrGet(), VLIBC_ERR_OPEN);
  root.Write("/tmp/vorn-chassis-serial-number", "  CH12345 \t\nsecond line\n");
  ASSERT_EQ(VORNChassisSerialGet(buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "CH12345");
  ASSERT_EQ(VORNChassisSerialGet(buf, 4), 0);  // cut to the caller's size
  EXPECT_STREQ(buf, "CH1");
  root.Write("/tmp/vorn-chassis-serial-number", "");
  EXPECT_EQ(VORNChassisSerialGet(buf, sizeof buf), -1);
  EXPECT_EQ(VLIBCErrGet(), VLIBC_ERR_READ);
  // A blank first line is read: the serial is empty.
  root.Write("/tmp/vorn-chassis-serial-number", " \nCH12345\n");
  ASSERT_EQ(VORNChassisSerialGet(buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "");
  // Anyone may plant a FIFO in /tmp: it is not waited on.
  root.Remove("/tmp/vorn-chassis-serial-number");
  ASSERT_EQ(::mkfifo(root.Host("/tmp/vorn-chassis-serial-number").c_str(), 0666), 0);
  EXPECT_EQ(vxm::test::RunInChild(
                [] {
                  char out[16];
                  return VORNChassisSerialGet(out, sizeof out) == -1 &&
                                 VLIBCErrGet() == VLIBC_ERR_OPEN
                             ? std::string()
                             : std::string("not refused");
                },
                std::chrono::seconds(10)),
            "");
}

TEST(DeviceSerial, VirtualInstanceSerial) {
  vxm::test::TestRoot root;
  char buf[16];
  EXPECT_EQ(VORNDVXMGetSerialNumber(nullptr, 16), -1);
  EXPECT_TRUE(
      vxm::test::Contains(root.SyslogLines(), "Invaild Argument (((void *)0) != szSerial)=[0]"));
  EXPECT_EQ(VORNDVXMGetSerialNumber(buf, 0), -1);
  EXPECT_TRUE(vxm::test::Contains(root.SyslogLines(), "Invaild Argument (0 < cbSize)=[0]"));
  EXPECT_EQ(VORNDVXMGetSerialNumber(buf, sizeof buf), -1);
  EXPECT_EQ(VLIBCErrGet(), VLIBC_ERR_OPEN);
  root.Write("/usr/vorn/etc/vorndvxm/serial", "VM0001\n");
  ASSERT_EQ(VORNDVXMGetSerialNumber(buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "VM0001");
  EXPECT_EQ(VORNIsDVXM(), 0);
}

TEST(DeviceSerial, GeneralGettersOutsideACluster) {
  vxm::test::TestRoot root;
  root.Write("/proc/sys/kernel/vorn_serial", "PLAIN01\n");
  root.Write("/proc/sys/kernel/vorn_custom_serial", "CUSTOM01\n");
  root.Write("/tmp/.ha.not.running", "");
  char buf[16];
  ASSERT_EQ(VORNDeviceSerialGet(buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "PLAIN01");
  ASSERT_EQ(VORNDeviceCustomSerialGet(buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "CUSTOM01");
}

TEST(DeviceSerial, DualHeadOutsideAClusterFails) {
  vxm::test::TestRoot root;
  root.Write("/proc/sys/kernel/vorn_serial", "PLAIN01\n");
  root.Write("/tmp/.ha.not.running", "");
  root.Write("/tmp/.dualhead", "");
  VLIBCConfResetCache();
  char buf[16] = "untouched";
  EXPECT_EQ(VORNDeviceSerialGet(buf, sizeof buf), -1);
  EXPECT_EQ(VORNDeviceCustomSerialGet(buf, sizeof buf), -1);
  EXPECT_STREQ(buf, "untouched");
  VLIBCConfResetCache();
}

}  // namespace

namespace {

TEST(DeviceSerial, ClusteredPairAnswersWithTheClusterSerial) {
  vxm::test::TestRoot root;
  root.Write("/tmp/.ha.running", "");
  root.Write("/usr/vorn/etc/packages/TwinGuard/ha.conf",
             "ha_sn=\"CLUSTER01\"\nha_sn_custom=\"CCUSTOM01\"\n");
  char buf[16];
  ASSERT_EQ(VORNDeviceSerialGet(buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "CLUSTER01");
  ASSERT_EQ(VORNDeviceCustomSerialGet(buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "CCUSTOM01");
}

}  // namespace
