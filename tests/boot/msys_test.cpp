#include "boot/msys.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "boot/boot_settings.h"
#include "boot/flash_patch_info.h"
#include "boot/mtd.h"
#include "support/msys.h"
#include "support/root.h"

namespace {

using vxm::test::Contains;
using vxm::test::MakeMsys;
using vxm::test::MsysState;
using vxm::test::TestRoot;

constexpr uint32_t kUnit = 0x4000;
constexpr const char* kPatch = "/volume1/upd@te";

const std::vector<uint32_t> kUnits = {4, 200, 300, 2, 1, 1, 50, 100};

class MSys : public ::testing::Test {
 protected:
  void SetUp() override {
    std::strcpy(gszPatchDir, kPatch);
    root.Mkdir(kPatch);
    std::memcpy(gBootFileTable, kUPDTMSysTemplate.data(), sizeof kUPDTMSysTemplate);
    gBootFileTableCount = kUPDTMSysPartitions;
    records.assign(kUPDTMSysPartitions * VORN_FIS_RECORD_SIZE, '\0');
  }
  void TearDown() override {
    std::memset(gBootFileTable, 0, sizeof gBootFileTable);
    gBootFileTableCount = 0;
    gszPatchDir[0] = '\0';
  }
  void Image(const std::string& file, size_t bytes) {
    root.Write(std::string(kPatch) + "/" + file, std::string(bytes, 'i'));
  }
  bool Logged(std::string_view s) const { return Contains(root.SyslogLines(), s); }

  TestRoot root;
  std::string records;
};

TEST_F(MSys, PartitionTableBecomesRecords) {
  MakeMsys(root, kUnits, {"boot", "", std::string(70000, 'r')});
  ASSERT_EQ(UPDTMSysGetPartitionInfo(records.data()), 8);
  uint32_t address = 0;
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(VORNFISRecordName(records.data(), i), kUPDTMSysTemplate[i].part);
    EXPECT_EQ(VORNFISRecordAddress(records.data(), i), address);
    EXPECT_EQ(VORNFISRecordSize(records.data(), i), kUnits[i] * kUnit);
    address += kUnits[i] * kUnit;
  }
  EXPECT_EQ(VORNFISRecordDataLength(records.data(), 0), 4u);
  EXPECT_EQ(VORNFISRecordDataLength(records.data(), 1), 0u);
  EXPECT_EQ(VORNFISRecordDataLength(records.data(), 2), 70000u);
}

TEST_F(MSys, PartitionTableUnreadable) {
  EXPECT_EQ(UPDTMSysGetPartitionInfo(records.data()), -1);
  EXPECT_TRUE(Logged("fail to open /dev/mtd0, errno = 2"));
  MakeMsys(root, kUnits, {}, {{"fail", "0x80044D1A"}});
  EXPECT_EQ(UPDTMSysGetPartitionInfo(records.data()), -1);
  EXPECT_TRUE(Logged("fail to get partition information"));
}

TEST_F(MSys, PlanStaysWithinTheDevice) {
  struct Case {
    const char* name;
    std::map<std::string, size_t> images;
    int rc;
  };
  const Case cases[] = {
      {"exactly 967 units in one image", {{"zImage", 967 * kUnit}}, 0},
      {"one byte more", {{"zImage", 967 * kUnit + 1}}, -1},
      {"967 units over two images", {{"zImage", 900 * kUnit}, {"rd.bin", 67 * kUnit}}, 0},
      {"968 units over two images", {{"zImage", 900 * kUnit}, {"rd.bin", 67 * kUnit + 1}}, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    root.Remove(kPatch);
    root.Mkdir(kPatch);
    root.Remove("/.emu/syslog");
    std::memcpy(gBootFileTable, kUPDTMSysTemplate.data(), sizeof kUPDTMSysTemplate);
    MakeMsys(root, kUnits, {});
    for (const auto& [file, bytes] : c.images) Image(file, bytes);
    ASSERT_EQ(UPDTMSysGetPartitionInfo(records.data()), 8);
    EXPECT_EQ(UPDTMSysInitPatchInfo(records.data(), 8), c.rc);
    EXPECT_EQ(Logged("the binary size exceeds flash size limit"), c.rc != 0);
  }
}

TEST_F(MSys, RowsFromRecordsAndImages) {
  // Partition data counts for partitions the patch does not carry.
  MakeMsys(root, kUnits, {std::string(3 * kUnit, 'b'), "", std::string(kUnit + 1, 'r')});
  Image("zImage", 200 * kUnit);
  Image("vendor", 2 * kUnit + 1);
  ASSERT_EQ(UPDTMSysGetPartitionInfo(records.data()), 8);
  ASSERT_EQ(UPDTMSysInitPatchInfo(records.data(), 8), 0);
  EXPECT_EQ(gEraseBlockSize, kUnit);
  EXPECT_TRUE(Logged("Available flash units = 967 blocks, eraseblock = 16384 bytes"));
  struct Want {
    uint32_t datalen;
    int32_t balance, fneedupdate;
  };
  const Want want[8] = {
      {3 * kUnit, 1, 0}, {200 * kUnit, 0, 1}, {kUnit + 1, 298, 0}, {2 * kUnit + 1, -1, 1},
      {0, 1, 0},         {0, 1, 0},           {0, 50, 0},          {0, 100, 0},
  };
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    const UPDTPatchInfo& row = gBootFileTable[i];
    EXPECT_EQ(row.start, VORNFISRecordAddress(records.data(), i));
    EXPECT_EQ(row.size, kUnits[i] * kUnit);
    EXPECT_EQ(row.datalen, want[i].datalen);
    EXPECT_EQ(row.balance, want[i].balance);
    EXPECT_EQ(row.fneedupdate, want[i].fneedupdate);
    EXPECT_EQ(row.nblockchange, 0);
  }
  EXPECT_TRUE(Logged("file [RedBoot.msys] not included in the patch package"));
  EXPECT_TRUE(Logged("PATCHINFO: partition[vendor] file[vendor]"));
}

TEST_F(MSys, PlanArguments) {
  MakeMsys(root, kUnits, {});
  ASSERT_EQ(UPDTMSysGetPartitionInfo(records.data()), 8);
  EXPECT_EQ(UPDTMSysInitPatchInfo(nullptr, 8), -1);
  EXPECT_EQ(UPDTMSysInitPatchInfo(records.data(), 0), -1);
  // More rows than records: a row would be paired with no record.
  EXPECT_EQ(UPDTMSysInitPatchInfo(records.data(), 4), -1);
  gBootFileTableCount = 0;
  EXPECT_EQ(UPDTMSysInitPatchInfo(records.data(), 8), 0);
  EXPECT_EQ(gEraseBlockSize, kUnit);
}

TEST_F(MSys, FormatAndPartition) {
  MakeMsys(root, kUnits, {"data"});
  const uint32_t sizes[8] = {4, 300, 200, 2, 1, 1, 50, 100};
  ASSERT_EQ(UPDTMSysFormat(sizes, 8), 0);
  EXPECT_EQ(MsysState(root, "parts"), (std::vector<uint64_t>(sizes, sizes + 8)));
  EXPECT_EQ(MsysState(root, "formats"), std::vector<uint64_t>{1});
  EXPECT_EQ(root.Read("/dev/mtd1"), std::string(300 * kUnit, '\xFF'));

  EXPECT_EQ(UPDTMSysFormat(sizes, 7), -1);
  EXPECT_EQ(UPDTMSysFormat(nullptr, 8), -1);
  EXPECT_EQ(MsysState(root, "formats"), std::vector<uint64_t>{1});

  const uint32_t tooMany[8] = {500, 468};
  EXPECT_EQ(UPDTMSysFormat(tooMany, 8), -1);
  EXPECT_TRUE(Logged("failed to partition"));
}

TEST_F(MSys, FailedFormatIsNotPartitioned) {
  MakeMsys(root, kUnits, {}, {{"fail", "0x40044D18"}});
  const uint32_t sizes[8] = {4, 300, 200, 2, 1, 1, 50, 100};
  EXPECT_EQ(UPDTMSysFormat(sizes, 8), -1);
  EXPECT_TRUE(Logged("failed to format"));
  EXPECT_TRUE(MsysState(root, "partitions").empty());
  EXPECT_EQ(MsysState(root, "parts"), (std::vector<uint64_t>(kUnits.begin(), kUnits.end())));
}

}  // namespace
