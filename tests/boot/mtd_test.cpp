#include "boot/mtd.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/flash.h"
#include "support/root.h"

namespace {

using vxm::test::Contains;
using vxm::test::FisDirectory;
using vxm::test::FisRecord;
using vxm::test::FlashKey;
using vxm::test::MakeFlash;
using vxm::test::TestRoot;

constexpr uint32_t kE = 0x1000;
constexpr const char* kFis = "/dev/mtd5";
constexpr const char* kDev = "/dev/mtd1";

const std::vector<FisRecord> kRecords = {{"RedBoot", 0, 0x4000, 0x3000},
                                         {"zImage", 0x4000, 0x8000, 0x7777},
                                         {"rd.gz", 0xC000, 0x4000, 1}};

class Mtd : public ::testing::Test {
 protected:
  bool Logged(std::string_view text) const { return Contains(root.SyslogLines(), text); }
  TestRoot root;
};

TEST_F(Mtd, FisDirectoryReader) {
  struct Case {
    const char* what;
    std::string device;  // the device's bytes
    int records;         // records in the directory; -1 for failure
    const char* log;
  };
  const Case cases[] = {
      {"empty", FisDirectory({}), 0, nullptr},
      {"three", FisDirectory(kRecords), 3, nullptr},
      {"no terminator", FisDirectory(kRecords, false), -1, "failed to read from /dev/mtd5"},
      {"ends inside a record", FisDirectory(kRecords, false) + "xyz", -1, "failed to read from"},
  };
  for (const auto& c : cases) {
    root.Write(kFis, c.device);
    int length = -7;
    int n = VORNMTDGetPartitionInfo(kFis, nullptr, 0, &length);
    EXPECT_EQ(n, c.records) << c.what;
    if (c.records >= 0) {
      EXPECT_EQ(length, c.records * 256) << c.what;
    }
    if (c.log) {
      EXPECT_TRUE(Logged(c.log)) << c.what;
    }
  }
}

TEST_F(Mtd, FisDirectoryIntoBuffer) {
  root.Write(kFis, FisDirectory(kRecords) + std::string(4096, '\xFF'));
  std::vector<unsigned char> buf(3 * 256 + 1, 0xAA);
  int length = 0;
  ASSERT_EQ(VORNMTDGetPartitionInfo(kFis, buf.data(), 3 * 256, &length), 3);
  EXPECT_EQ(length, 3 * 256);
  EXPECT_EQ(std::string(buf.begin(), buf.end() - 1), FisDirectory(kRecords, false));
  EXPECT_EQ(buf.back(), 0xAA);
  EXPECT_EQ(VORNFISRecordName(buf.data(), 1), "zImage");
  EXPECT_EQ(VORNFISRecordAddress(buf.data(), 1), 0x4000u);
  EXPECT_EQ(VORNFISRecordSize(buf.data(), 1), 0x8000u);
  EXPECT_EQ(VORNFISRecordDataLength(buf.data(), 1), 0x7777u);

  // One record short: what fits is copied, then the reader gives up.
  std::vector<unsigned char> small(2 * 256, 0);
  length = -7;
  EXPECT_EQ(VORNMTDGetPartitionInfo(kFis, small.data(), 2 * 256, &length), -1);
  EXPECT_EQ(length, -7);
  EXPECT_TRUE(Logged("not enough memory"));
  EXPECT_EQ(std::string(small.begin(), small.end()), FisDirectory(kRecords, false).substr(0, 512));
}

TEST_F(Mtd, FisDirectoryReaderParameters) {
  root.Write(kFis, FisDirectory(kRecords));
  unsigned char buf[256];
  int length = 0;
  struct Case {
    const char* path;
    void* buffer;
    int size;
    int* length;
  };
  const Case cases[] = {
      {nullptr, nullptr, 0, &length}, {kFis, nullptr, 0, nullptr},   {kFis, buf, 0, &length},
      {kFis, buf, -256, &length},     {kFis, nullptr, 256, &length},
  };
  for (const auto& c : cases)
    EXPECT_EQ(VORNMTDGetPartitionInfo(c.path, c.buffer, c.size, c.length), -1)
        << (c.path ? c.path : "null") << " " << c.size;
  EXPECT_EQ(VORNMTDGetPartitionInfo("/dev/mtd9", nullptr, 0, &length), -1);
  EXPECT_TRUE(Logged("fail to open mtd device, errno = 2"));
}

TEST_F(Mtd, FisNamesAreBoundedFlashData) {
  std::string dir = FisDirectory({{"ABCDEFGHIJKLMNOPQRS", 0, 0, 0}, {"RedBoot", 0, 0, 0}});
  EXPECT_EQ(VORNFISRecordName(dir.data(), 0), "ABCDEFGHIJKLMNOP");
  EXPECT_TRUE(VORNFISRecordNameIs(dir.data(), 0, "abcdefghijklmnop"));
  EXPECT_FALSE(VORNFISRecordNameIs(dir.data(), 0, "ABCDEFGHIJKLMNOPQ"));
  EXPECT_TRUE(VORNFISRecordNameIs(dir.data(), 1, "REDBOOT"));
  EXPECT_FALSE(VORNFISRecordNameIs(dir.data(), 1, "RedBoot Config"));
  EXPECT_FALSE(VORNFISRecordNameIs(dir.data(), 1, "RedBoo"));
}

TEST_F(Mtd, DeviceInfo) {
  MakeFlash(root, kDev, 4 * kE, kE);
  mtd_info_user info{};
  EXPECT_EQ(VORNMTDGetDeviceInfo(kDev, &info, sizeof info - 1), -1);
  EXPECT_EQ(VORNMTDGetDeviceInfo(nullptr, &info, sizeof info), -1);
  EXPECT_EQ(VORNMTDGetDeviceInfo(kDev, nullptr, sizeof info), -1);
  ASSERT_EQ(VORNMTDGetDeviceInfo(kDev, &info, sizeof info), 0);
  EXPECT_EQ(info.size, 4 * kE);
  EXPECT_EQ(info.erasesize, kE);
  root.Write("/dev/mtd7", "plain file");
  EXPECT_EQ(VORNMTDGetDeviceInfo("/dev/mtd7", &info, sizeof info), -1);
  EXPECT_TRUE(Logged("fail to get mtd size"));
}

TEST_F(Mtd, RangeEraseChecks) {
  MakeFlash(root, kDev, 4 * kE, kE, std::string(4 * kE, 'A'));
  int fd = VORNMTDOpenPartition(kDev, O_RDWR);
  ASSERT_GE(fd, 0);
  struct Case {
    int fd;
    const char* path;
    uint32_t start, length;
    int rc;
  };
  const Case cases[] = {
      {fd, kDev, 0, 4 * kE, 0},
      {fd, kDev, 3 * kE, kE, 0},
      {-1, kDev, 0, kE, -1},
      {fd, nullptr, 0, kE, -1},
      {fd, kDev, 0, 0, -1},
      {fd, kDev, 4 * kE, kE, -1},
      {fd, kDev, 0, 5 * kE, -1},
      {fd, kDev, 3 * kE, 2 * kE, -1},
      {fd, kDev, kE, 0xFFFFF000u, -1},  // start + length wraps in 32 bits
  };
  for (const auto& c : cases)
    EXPECT_EQ(VORNMTDErasePartitionRange(c.fd, c.path, c.start, c.length), c.rc)
        << c.start << "+" << c.length;
  EXPECT_EQ(root.Read(kDev), std::string(4 * kE, '\xFF'));
  EXPECT_GE(::fcntl(fd, F_GETFD), 0);  // still the caller's
  ::close(fd);
  EXPECT_EQ(VORNMTDOpenPartition(nullptr, O_RDONLY), -1);
  EXPECT_EQ(VORNMTDOpenPartition("/dev/mtd9", O_RDONLY), -1);
  EXPECT_TRUE(Logged("fail to open mtd device /dev/mtd9, errno = 2"));
}

TEST_F(Mtd, EraseAndLockWholeDevice) {
  MakeFlash(root, kDev, 4 * kE, kE, std::string(4 * kE, 'A'));
  ASSERT_EQ(VORNMTDILock(kDev, 1), 0);
  EXPECT_EQ(FlashKey(root, kDev, "locked"), "1111");
  EXPECT_EQ(VORNMTDErasePartition(kDev), -1);
  EXPECT_TRUE(Logged("Could not erase MTD device: /dev/mtd1, errno = 30"));
  EXPECT_EQ(root.Read(kDev), std::string(4 * kE, 'A'));
  ASSERT_EQ(VORNMTDUnlock(kDev), 0);
  EXPECT_EQ(FlashKey(root, kDev, "locked"), "0000");
  ASSERT_EQ(VORNMTDErasePartition(kDev), 0);
  EXPECT_EQ(root.Read(kDev), std::string(4 * kE, '\xFF'));

  for (auto* f :
       {+[] { return VORNMTDErasePartition("/dev/mtd9"); },
        +[] { return VORNMTDILock("/dev/mtd9", 1); }, +[] { return VORNMTDUnlock(nullptr); },
        +[] { return VORNMTDErasePartition(nullptr); }})
    EXPECT_EQ(f(), -1);
  root.Write("/dev/mtd7", "plain file");
  EXPECT_EQ(VORNMTDUnlock("/dev/mtd7"), -1);
  EXPECT_TRUE(Logged("Could not get MTD device info for /dev/mtd7"));
}

TEST_F(Mtd, DriverRequests) {
  MakeFlash(root, kDev, 4 * kE, kE);
  ASSERT_EQ(VORNMTDModifyPartitionSize(kDev, 0x4000, 6 * kE), 0);
  EXPECT_EQ(FlashKey(root, kDev, "size"), "0x6000");
  EXPECT_EQ(FlashKey(root, kDev, "offset"), "0x4000");
  EXPECT_EQ(VORNMTDModifyPartitionSize(kDev, 0x4000, kE + 1), -1);
  EXPECT_TRUE(Logged("Failed to set the mtd info of /dev/mtd1 by ioctl, errno = 22"));
  EXPECT_EQ(VORNMTDModifyPartitionSize(nullptr, 0, kE), -1);

  // A name of 16 or more characters is sent cut to 15.
  VORNMTDFISEntry e = VORNMTDFISEntryMake("0123456789ABCDEFGH", 0x8000, 0x4000, 0x10);
  EXPECT_EQ(std::string(e.name), "0123456789ABCDE");
  EXPECT_EQ(e.name[15], '\0');
  MakeFlash(root, kFis, kE, kE,
            FisDirectory({{"RedBoot", 0, kE, 1}, {"0123456789ABCDE", 0x1000, kE, 2}}));
  ASSERT_EQ(VORNMTDModifyFISEntry(kFis, &e), 0);
  std::string dir = root.Read(kFis);
  EXPECT_EQ(VORNFISRecordAddress(dir.data(), 1), 0x8000u);
  EXPECT_EQ(VORNFISRecordSize(dir.data(), 1), 0x4000u);
  EXPECT_EQ(VORNFISRecordDataLength(dir.data(), 1), 0x10u);
  EXPECT_EQ(VORNFISRecordDataLength(dir.data(), 0), 1u);

  e = VORNMTDFISEntryMake("nothere", 0, kE, 0);
  EXPECT_EQ(VORNMTDModifyFISEntry(kFis, &e), -1);
  EXPECT_TRUE(Logged("VORNMTDModifyFISEntry: Failed to set the mtd info of /dev/mtd5 by ioctl"));
  EXPECT_EQ(VORNMTDModifyFISEntry(kFis, nullptr), -1);
  EXPECT_EQ(VORNMTDModifyFISEntry("/dev/mtd9", &e), -1);
}

}  // namespace
