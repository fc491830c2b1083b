// A planned shift carried out on the emulated flash: the partition that
// lends a block has no image in the patch and must keep its data.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "boot/flash_patch_info.h"
#include "boot/mtd.h"
#include "platform/flash.h"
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

// The plan the backup records is taken up again only by the same update
// over a directory that it explains (1). A whole plan that the run cannot
// follow still vouches for its copies (-1); a damaged one is no plan (0).
TEST_F(FlashShift, RecordedPlanIsResumedOnlyAsRecorded) {
  const std::string patch = kPatch;
  const std::string plan = patch + "/b@ckup/flash.plan";
  auto setEntry = [](std::string& dir, int i, uint32_t address, uint32_t size) {
    auto* r = reinterpret_cast<unsigned char*>(dir.data()) + i * VORN_FIS_RECORD_SIZE;
    vxm::flash::StoreLE32(r + vxm::flash::kFisAddressOffset, address);
    vxm::flash::StoreLE32(r + vxm::flash::kFisSizeOffset, size);
  };
  struct Case {
    const char* name;
    std::function<void(const TestRoot&, std::string& dir)> change;
    int resumed;
  };
  const Case cases[] = {
      {"before the first change", [](const TestRoot&, std::string&) {}, 1},
      // zImage lent its last block to rd.gz, whose entry is still the old one.
      {"the lender's entry rewritten",
       [&](const TestRoot&, std::string& d) { setEntry(d, 1, 4 * kE, 7 * kE); }, 1},
      {"an entry neither before nor planned",
       [&](const TestRoot&, std::string& d) { setEntry(d, 1, 4 * kE, 6 * kE); }, -1},
      {"a byte of the plan changed",
       [&](const TestRoot& r, std::string&) {
         std::string text = r.Read(plan);
         text[text.size() / 2] ^= 1;
         r.Write(plan, text);
       },
       0},
      {"the patch's image of another length",
       [&](const TestRoot& r, std::string&) {
         r.Write(patch + "/rd.bin", std::string(4 * kE, 'S'));
       },
       -1},
      {"a saved partition missing",
       [&](const TestRoot& r, std::string&) { r.Remove(patch + "/b@ckup/mtd_zImage"); }, -1},
      {"a link in the plan's place",
       [&](const TestRoot& r, std::string&) {
         r.Write("/root/plan", r.Read(plan));
         r.Remove(plan);
         ::symlink(r.Host("/root/plan").c_str(), r.Host(plan).c_str());
       },
       0},
      {"a link to the folder in the backup folder's place",
       [&](const TestRoot& r, std::string&) {
         std::filesystem::rename(r.Host(patch + "/b@ckup"), r.Host("/root/elsewhere"));
         ::symlink(r.Host("/root/elsewhere").c_str(), r.Host(patch + "/b@ckup").c_str());
       },
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    root.Remove(patch + "/b@ckup");
    root.Remove("/root/elsewhere");
    for (size_t i = 0; i < 6; ++i)
      gBootFileTable[i] = {
          vxm::test::kTemplateParts[i], vxm::test::kTemplateFiles[i], 0, 0, 0, 0, 0, 0, 1};
    root.Write(patch + "/rd.bin", std::string(5 * kE, 'R'));
    ASSERT_EQ(UPDTInitPatchInfo(fis.data(), count), 0);
    ASSERT_EQ(UPDTBackupOldPartition(fis.data(), count), 0);
    // What the write would do: rd.gz grows into zImage's last block.
    std::vector<UPDTPatchInfo> planned(gBootFileTable, gBootFileTable + 6);
    ASSERT_EQ(ErrUPDTAdjustPartitionSize(planned.data(), 6), 0);

    std::string dir = fis;
    c.change(root, dir);
    std::vector<unsigned char> old;
    std::memset(gBootFileTable, 0, sizeof(UPDTPatchInfo) * 6);
    for (size_t i = 0; i < 6; ++i)
      gBootFileTable[i] = {
          vxm::test::kTemplateParts[i], vxm::test::kTemplateFiles[i], 0, 0, 0, 0, 0, 0, 1};
    ASSERT_EQ(UPDTFlashPlanResume(dir.data(), count, &old), c.resumed);
    if (c.resumed != 1) continue;
    EXPECT_TRUE(std::string(old.begin(), old.end()) ==
                fis.substr(0, static_cast<size_t>(count) * VORN_FIS_RECORD_SIZE));
    for (int i = 0; i < 6; ++i) {
      SCOPED_TRACE(gBootFileTable[i].part);
      EXPECT_EQ(gBootFileTable[i].start, planned[i].start);
      EXPECT_EQ(gBootFileTable[i].size, planned[i].size);
      EXPECT_EQ(gBootFileTable[i].datalen, planned[i].datalen);
      EXPECT_EQ(gBootFileTable[i].fneedupdate, planned[i].fneedupdate);
      EXPECT_STREQ(gBootFileTable[i].file, planned[i].file);
      EXPECT_GE(gBootFileTable[i].balance, 0);
    }
  }
}

}  // namespace
