#include "updater/boot/msys_update.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "boot/msys.h"
#include "boot/mtd.h"
#include "boot/patch_info.h"
#include "support/msys.h"
#include "support/root.h"
#include "updater/boot/flash_update.h"
#include "updater/updater_globals.h"

namespace {

using vxm::test::Contains;
using vxm::test::MsysState;
using vxm::test::TestRoot;

constexpr uint32_t kUnit = 0x4000;
constexpr const char* kPatch = "/volume1/upd@te";

const std::vector<uint32_t> kUnits = {4, 20, 30, 2, 1, 1, 5, 10};
// Units of data in each partition, the last one partial.
const std::vector<uint32_t> kDataUnits = {2, 10, 12, 1, 1, 1, 3, 4};

std::string Data(int i) {
  return std::string(kDataUnits[i] * kUnit - 100, static_cast<char>('a' + i));
}

// A partition's bytes as laid out: its data, then erased flash.
std::string Partition(int i, uint32_t units) {
  std::string s = Data(i);
  s.resize(static_cast<size_t>(units) * kUnit, '\xFF');
  return s;
}

std::string Device(int i) { return "/dev/mtd" + std::to_string(i); }

class MSysUpdate : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"/bin/dd", "/bin/rm", "/bin/mkdir"}) root.LinkTool(tool);
    root.Mkdir("/tmp");
    root.Mkdir(kPatch);
    std::strcpy(gszPatchDir, kPatch);
    gblGroupUpdate = 0;
    std::memcpy(gBootFileTable, kUPDTMSysTemplate.data(), sizeof kUPDTMSysTemplate);
    gBootFileTableCount = kUPDTMSysPartitions;
    std::memset(gPartitionDeviceTable, 0, sizeof gPartitionDeviceTable);
    for (int i = 0; i < 8; ++i) {
      devices[i] = Device(i);
      gPartitionDeviceTable[i] = {kUPDTMSysTemplate[i].part, devices[i].c_str()};
    }
    std::vector<std::string> contents;
    for (int i = 0; i < 8; ++i) contents.push_back(Data(i));
    vxm::test::MakeMsys(root, kUnits, contents);
    records.assign(8 * VORN_FIS_RECORD_SIZE, '\0');
  }
  void TearDown() override {
    std::memset(gBootFileTable, 0, sizeof gBootFileTable);
    gBootFileTableCount = 0;
    std::memset(gPartitionDeviceTable, 0, sizeof gPartitionDeviceTable);
    gblGroupUpdate = 0;
    gszPatchDir[0] = '\0';
  }

  // Reads the table, saves every partition and plans the rows.
  void Plan() {
    ASSERT_EQ(UPDTMSysGetPartitionInfo(records.data()), 8);
    ASSERT_EQ(UPDTBackupOldPartition(records.data(), 8), 0);
    ASSERT_EQ(UPDTMSysInitPatchInfo(records.data(), 8), 0);
  }
  void Image(const std::string& file, size_t bytes, char fill) {
    root.Write(std::string(kPatch) + "/" + file, std::string(bytes, fill));
  }
  void ExpectOriginalPartitions() {
    for (int i = 0; i < 8; ++i) {
      SCOPED_TRACE(i);
      EXPECT_TRUE(root.Read(Device(i)) == Partition(i, kUnits[i]));
    }
  }
  bool Logged(std::string_view s) const { return Contains(root.SyslogLines(), s); }

  TestRoot root;
  std::string devices[8];
  std::string records;
};

TEST_F(MSysUpdate, ImagesThatFitAreWrittenAlone) {
  Image("zImage", 15 * kUnit, 'Z');
  Plan();
  int repartitioned = 0;
  ASSERT_EQ(UPDTMSysDoPatch(records.data(), 8, &repartitioned), 0);
  EXPECT_EQ(repartitioned, 0);
  EXPECT_TRUE(MsysState(root, "formats").empty());
  EXPECT_TRUE(root.Read("/dev/mtd1") == std::string(15 * kUnit, 'Z'));
  EXPECT_TRUE(root.Read("/dev/mtd2") == Partition(2, kUnits[2]));
  EXPECT_TRUE(Logged("szCmd=[/bin/dd if=\"/volume1/upd@te/zImage\" of=\"/dev/mtd1\" bs=16384]"));
  EXPECT_TRUE(Logged("UPDTMSysDoPatch: Finish updating [zImage]"));
  EXPECT_TRUE(Logged("UPDTMSysDoPatch: skip updating [rd.gz]"));

  // Back from the saved copies, sizes untouched.
  ASSERT_EQ(UPDTMSysRollBack(records.data(), 8, repartitioned), 0);
  EXPECT_TRUE(MsysState(root, "formats").empty());
  ExpectOriginalPartitions();
}

TEST_F(MSysUpdate, RepartitionRewritesEveryPartition) {
  // rd.bin needs 35 units of a 30-unit partition; zImage has the most to spare.
  Image("rd.bin", 35 * kUnit, 'R');
  Plan();
  int repartitioned = 0;
  ASSERT_EQ(UPDTMSysDoPatch(records.data(), 8, &repartitioned), 0);
  EXPECT_TRUE(Logged("NEED RE-PARTITION!!"));
  EXPECT_EQ(repartitioned, 1);
  EXPECT_EQ(MsysState(root, "formats"), std::vector<uint64_t>{1});
  const std::vector<uint64_t> sizes = {4, 15, 35, 2, 1, 1, 5, 10};
  EXPECT_EQ(MsysState(root, "parts"), sizes);
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    const std::string got = root.Read(Device(i));
    if (i == 2) {
      EXPECT_TRUE(got == std::string(35 * kUnit, 'R'));
    } else {
      // The saved copy, cut to the partition's new size.
      EXPECT_TRUE(got == Partition(i, static_cast<uint32_t>(sizes[i])));
    }
  }

  ASSERT_EQ(UPDTMSysRollBack(records.data(), 8, repartitioned), 0);
  EXPECT_EQ(MsysState(root, "formats"), std::vector<uint64_t>{2});
  EXPECT_EQ(MsysState(root, "parts"), (std::vector<uint64_t>(kUnits.begin(), kUnits.end())));
  ExpectOriginalPartitions();
  EXPECT_TRUE(Logged("UPDTMSysRollBack("));
  EXPECT_TRUE(Logged(
      "command=[/bin/dd if=\"/volume1/upd@te/b@ckup/mtd_rd.gz\" of=\"/dev/mtd2\" bs=16384]"));
}

TEST_F(MSysUpdate, RepartitionRefusedBeforeFormatting) {
  struct Case {
    const char* name;
    const char* removedCopy;  // saved copy the plan cannot have
    const char* message;
  };
  const Case cases[] = {
      {"copy of a partition that shrinks", "mtd_zImage",
       "[zImage] must be rewritten but has no image and no backup copy"},
      {"copy of a partition that stays", "mtd_mtd7", "no image of at most 163840 bytes for [mtd7]"},
      {"copy of a reserved partition", "mtd_vendor",
       "no image of at most 32768 bytes for [vendor]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    root.Remove("/.emu/syslog");
    Image("rd.bin", 35 * kUnit, 'R');
    Plan();
    root.Remove(std::string(kPatch) + "/b@ckup/" + c.removedCopy);
    int repartitioned = 0;
    EXPECT_EQ(UPDTMSysDoPatch(records.data(), 8, &repartitioned), -1);
    EXPECT_TRUE(Logged(c.message));
    EXPECT_TRUE(Logged("fail to resize"));
    EXPECT_EQ(repartitioned, 0);
    EXPECT_TRUE(MsysState(root, "formats").empty());
    ExpectOriginalPartitions();
  }
}

TEST_F(MSysUpdate, GroupUpdateNeedsEveryImage) {
  Image("rd.bin", 35 * kUnit, 'R');
  Plan();
  gblGroupUpdate = 1;
  int repartitioned = 0;
  EXPECT_EQ(UPDTMSysDoPatch(records.data(), 8, &repartitioned), -1);
  EXPECT_TRUE(Logged("failed to update. [RedBoot.msys] does not exist"));
  EXPECT_TRUE(MsysState(root, "formats").empty());
  ExpectOriginalPartitions();
}

TEST_F(MSysUpdate, NoUnitsToSpare) {
  // 45 units wanted of 30: the others can spare 10 + 2 + 6.
  Image("rd.bin", 49 * kUnit, 'R');
  Plan();
  int repartitioned = 0;
  EXPECT_EQ(UPDTMSysDoPatch(records.data(), 8, &repartitioned), -1);
  EXPECT_TRUE(Logged("negative balance"));
  EXPECT_TRUE(MsysState(root, "formats").empty());
  ExpectOriginalPartitions();
}

TEST_F(MSysUpdate, FailedFormatStopsTheWrite) {
  Image("rd.bin", 35 * kUnit, 'R');
  Plan();
  root.WriteKeyValues("/.emu/msys",
                      {{"units", "967"}, {"parts", "4,20,30,2,1,1,5,10"}, {"fail", "0x40044D18"}});
  int repartitioned = 0;
  EXPECT_EQ(UPDTMSysDoPatch(records.data(), 8, &repartitioned), -1);
  EXPECT_TRUE(Logged("failed to format"));
  EXPECT_EQ(repartitioned, 0);
  ExpectOriginalPartitions();
}

TEST_F(MSysUpdate, Arguments) {
  int flag = 0;
  EXPECT_EQ(UPDTMSysDoPatch(nullptr, 8, &flag), -1);
  EXPECT_EQ(UPDTMSysDoPatch(records.data(), 0, &flag), -1);
  EXPECT_EQ(UPDTMSysDoPatch(records.data(), 8, nullptr), -1);
  EXPECT_EQ(UPDTMSysRollBack(nullptr, 8, 0), -1);
  EXPECT_EQ(UPDTMSysRollBack(records.data(), 0, 0), -1);
  gBootFileTableCount = 0;
  EXPECT_EQ(UPDTMSysDoPatch(records.data(), 8, &flag), 0);
  EXPECT_TRUE(MsysState(root, "formats").empty());
}

}  // namespace
