// A planned shift carried out on the emulated flash: the partition that
// lends a block has no image in the patch and must keep its data.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "boot/flash_patch_info.h"
#include "boot/mtd.h"
#include "platform/sys.h"
#include "support/flash.h"
#include "support/root.h"
#include "updater/boot/flash_update.h"
#include "updater/updater_globals.h"

namespace {

using vxm::test::FisRecord;
using vxm::test::TestRoot;

constexpr uint32_t kE = 0x1000;
constexpr const char* kPatch = "/volume1/upd@te";

class FlashShift : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"/bin/mkdir", "/bin/rm", "/bin/dd", "/bin/cp", "/usr/bin/cksum"})
      root.LinkTool(tool);
    root.Mkdir(kPatch);
    std::strcpy(gszPatchDir, kPatch);
    std::strcpy(gszDevMtdPartition, "/dev/mtd5");
    gblGroupUpdate = 0;
    for (size_t i = 0; i < 6; ++i) {
      devices[i] = vxm::test::TemplateDevice(i);
      gPartitionDeviceTable[i] = {vxm::test::kTemplateParts[i], devices[i].c_str()};
      gBootFileTable[i] = {
          vxm::test::kTemplateParts[i], vxm::test::kTemplateFiles[i], 0, 0, 0, 0, 0, 0, 1};
    }
    gBootFileTableCount = 6;
    gullProgressDone = gullProgressTotal = gullProgressBase = 0;
    ASSERT_EQ(vxm::sys::chdir(kPatch), 0);
    // zImage holds 4 of its 8 blocks; rd.gz is full.
    records = vxm::test::TemplateRecords(kE, {4, 8, 4, 2, 1, 1},
                                         {4 * kE, 4 * kE, 4 * kE, kE, 100, 6 * 256});
    vxm::test::MakeTemplateFlash(root, kE, records);
    fis = root.Read("/dev/mtd5");
    int length = 0;
    count = VORNMTDGetPartitionInfo("/dev/mtd5", fis.data(), static_cast<int>(fis.size()), &length);
    ASSERT_EQ(count, 6);
  }
  void TearDown() override {
    ::chdir(saved.c_str());
    for (auto& p : gPartitionDeviceTable) p = {};
    std::memset(gBootFileTable, 0, sizeof(UPDTPatchInfo) * 6);
    gBootFileTableCount = 0;
    gszPatchDir[0] = '\0';
  }

  std::string saved = std::filesystem::current_path();
  TestRoot root;
  std::string devices[6];
  std::vector<FisRecord> records;
  std::string fis;
  int count = 0;
};

TEST_F(FlashShift, LenderWithoutImageKeepsItsData) {
  const std::string kernel = root.Read("/dev/mtd1");
  const std::string ramdisk(5 * kE, 'R');  // one block more than rd.gz has
  root.Write(std::string(kPatch) + "/rd.bin", ramdisk);

  ASSERT_EQ(UPDTInitPatchInfo(fis.data(), count), 0);
  ASSERT_EQ(gBootFileTable[2].balance, -1);
  ASSERT_EQ(UPDTBackupOldPartition(fis.data(), count), 0);
  ASSERT_EQ(UPDTDoPatch(fis.data(), count), 0);

  // zImage lent its last block and was written back from its copy.
  EXPECT_EQ(root.Read("/dev/mtd1"), kernel.substr(0, 7 * kE));
  EXPECT_EQ(root.Read("/dev/mtd2"), ramdisk);
  std::string dir = root.Read("/dev/mtd5");
  EXPECT_EQ(VORNFISRecordAddress(dir.data(), 1), 4 * kE);
  EXPECT_EQ(VORNFISRecordSize(dir.data(), 1), 7 * kE);
  EXPECT_EQ(VORNFISRecordDataLength(dir.data(), 1), 4 * kE);
  EXPECT_EQ(VORNFISRecordAddress(dir.data(), 2), 11 * kE);
  EXPECT_EQ(VORNFISRecordSize(dir.data(), 2), 5 * kE);
  EXPECT_EQ(VORNFISRecordDataLength(dir.data(), 2), 5 * kE);
  EXPECT_EQ(VORNFISRecordAddress(dir.data(), 3), 16 * kE);  // behind: unmoved
}

TEST_F(FlashShift, GroupUpdateRefusesBeforeErasing) {
  gblGroupUpdate = 1;  // no backup is taken
  root.Write(std::string(kPatch) + "/rd.bin", std::string(5 * kE, 'R'));
  std::string before[6];
  for (int i = 0; i < 6; ++i) before[i] = root.Read(devices[i]);
  ASSERT_EQ(UPDTInitPatchInfo(fis.data(), count), 0);
  EXPECT_EQ(UPDTDoPatch(fis.data(), count), -1);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(root.Read(devices[i]), before[i]) << i;
}

}  // namespace
