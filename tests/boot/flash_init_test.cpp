#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "boot/boot_settings.h"
#include "boot/flash_patch_info.h"
#include "support/flash.h"
#include "support/root.h"

namespace {

using vxm::test::Contains;
using vxm::test::FisDirectory;
using vxm::test::FisRecord;
using vxm::test::MakeTemplateFlash;
using vxm::test::TemplateRecords;
using vxm::test::TestRoot;

constexpr uint32_t kE = 0x1000;
constexpr const char* kPatch = "/volume1/upd@te";

// Blocks of the six partitions, and the data they hold.
const std::vector<uint32_t> kBlocks = {4, 16, 16, 2, 1, 1};
const std::vector<uint32_t> kData = {3 * kE, 10 * kE, 12 * kE + 5, kE, 100, 3 * 256};

class FlashInit : public ::testing::Test {
 protected:
  void SetUp() override {
    std::strcpy(gszPatchDir, kPatch);
    root.Mkdir(kPatch);
    root.LinkTool("/bin/cp");
    root.LinkTool("/usr/bin/cksum");
    for (int i = 0; i < 6; ++i) {
      gPartitionDeviceTable[i] = {vxm::test::kTemplateParts[i], kDevices[i]};
      gBootFileTable[i] = {
          vxm::test::kTemplateParts[i], vxm::test::kTemplateFiles[i], 0, 0, 0, 0, 0, 0, 1};
    }
    gBootFileTableCount = 6;
    records = TemplateRecords(kE, kBlocks, kData);
  }
  void TearDown() override {
    for (auto& p : gPartitionDeviceTable) p = {};
    std::memset(gBootFileTable, 0, 6 * sizeof gBootFileTable[0]);
    gBootFileTableCount = 0;
    gszPatchDir[0] = '\0';
  }
  // Makes the flash for the records and plans with their FIS directory.
  int Init() {
    MakeTemplateFlash(root, kE, records);
    fis = FisDirectory(records, false);
    return UPDTInitPatchInfo(fis.data(), static_cast<int>(records.size()));
  }
  void Image(const std::string& file, size_t bytes, char fill = 'i') {
    root.Write(std::string(kPatch) + "/" + file, std::string(bytes, fill));
  }
  const UPDTPatchInfo& Row(int i) const { return gBootFileTable[i]; }
  bool Logged(std::string_view s) const { return Contains(root.SyslogLines(), s); }

  static constexpr const char* kDevices[6] = {"/dev/mtd0", "/dev/mtd1", "/dev/mtd2",
                                              "/dev/mtd3", "/dev/mtd4", "/dev/mtd5"};
  TestRoot root;
  std::vector<FisRecord> records;
  std::string fis;
};

TEST_F(FlashInit, RowsFromRecordsAndImages) {
  Image("zImage", 5 * kE);      // exactly 5 blocks
  Image("rd.bin", 7 * kE + 1);  // one byte more: 8 blocks
  ASSERT_EQ(Init(), 0);
  EXPECT_EQ(gEraseBlockSize, kE);
  EXPECT_TRUE(Logged("flashsize = 0x00028000, eraseblock = 0x00001000"));

  struct Want {
    uint32_t start, size, datalen;
    int32_t balance, fneedupdate;
  };
  const Want want[6] = {
      {0, 4 * kE, 3 * kE, 1, 0},             // no image: the record's data, 3 blocks
      {4 * kE, 16 * kE, 5 * kE, 11, 1},      // 16 - 5
      {20 * kE, 16 * kE, 7 * kE + 1, 8, 1},  // 16 - 8
      {36 * kE, 2 * kE, kE, 1, 0},
      {38 * kE, kE, 100, 0, 0},  // a partial block counts whole
      {39 * kE, kE, 3 * 256, 0, 0},
  };
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(Row(i).start, want[i].start) << i;
    EXPECT_EQ(Row(i).size, want[i].size) << i;
    EXPECT_EQ(Row(i).datalen, want[i].datalen) << i;
    EXPECT_EQ(Row(i).balance, want[i].balance) << i;
    EXPECT_EQ(Row(i).fneedupdate, want[i].fneedupdate) << i;
    EXPECT_EQ(Row(i).nblockchange, 0) << i;
  }
  EXPECT_TRUE(
      Logged("PATCHINFO: part[zImage] file[zImage] start = [0x00004000] size[0x65536] "
             "datalen=[0x00005000] nblock[5] balance[11] fneedupdate[1]"));
  EXPECT_TRUE(
      Logged("PATCHINFO: part[rd.gz] file[rd.bin] start = [0x00014000] size[0x65536] "
             "datalen=[0x00007001] nblock[8] balance[8] fneedupdate[1]"));
  EXPECT_TRUE(Logged("file [vendor] not included in the patch package"));
}

TEST_F(FlashInit, FlashSizeLimit) {
  // The flash holds 40 blocks: images of 40 blocks in all pass, 41 do not.
  Image("zImage", 24 * kE);
  Image("rd.bin", 16 * kE);
  EXPECT_EQ(Init(), 0);
  Image("rd.bin", 16 * kE + 1);
  EXPECT_EQ(Init(), -1);
  EXPECT_TRUE(Logged("the binary size exceeds flash size limit(total = 41)"));
}

TEST_F(FlashInit, TemplatePartitionMissingFromTheDirectory) {
  records.erase(records.begin() + 2);  // no rd.gz
  EXPECT_EQ(Init(), -1);
  EXPECT_TRUE(Logged("get idx of partition 2 [rd.gz] fail"));
}

TEST_F(FlashInit, ImplausibleDirectory) {
  struct Case {
    const char* what;
    uint32_t dirAddress, dirSize, bootAddress;
  };
  const Case cases[] = {
      {"directory of size 0", 39 * kE, 0, 0},
      {"directory below the boot loader", 0x1000, kE, 0x2000},
      {"directory at the boot loader", 0, kE, 0},
  };
  for (const auto& c : cases) {
    records = TemplateRecords(kE, kBlocks, kData);
    records[5].address = c.dirAddress;
    records[5].size = c.dirSize;
    records[0].address = c.bootAddress;
    MakeTemplateFlash(root, kE, TemplateRecords(kE, kBlocks, kData));
    fis = FisDirectory(records, false);
    EXPECT_EQ(UPDTInitPatchInfo(fis.data(), 6), -1) << c.what;
  }
  EXPECT_TRUE(Logged("flashsize == 0"));
}

TEST_F(FlashInit, ParametersAndDevice) {
  std::string dir = FisDirectory(records, false);
  EXPECT_EQ(UPDTInitPatchInfo(nullptr, 6), -1);
  EXPECT_EQ(UPDTInitPatchInfo(dir.data(), 0), -1);
  EXPECT_TRUE(Logged("parameter error "));
  EXPECT_EQ(UPDTInitPatchInfo(dir.data(), 6), -1);  // no flash yet
  EXPECT_TRUE(Logged("fail to get device info"));
}

TEST_F(FlashInit, BootLoaderRewrittenOnlyWhenItDiffers) {
  // mtd0 holds 3 blocks of 'a' and then 0xFF to its 4 blocks.
  Image("RedBoot.msys", 3 * kE, 'a');
  ASSERT_EQ(Init(), 0);
  EXPECT_EQ(Row(0).fneedupdate, 0);
  EXPECT_EQ(Row(0).datalen, 3 * kE);  // the record's, as for a missing image
  EXPECT_TRUE(Logged("Skipping RedBoot.msys due to the checksum matches the given MTD"));
  EXPECT_FALSE(Logged("file [RedBoot.msys] not included"));
  EXPECT_FALSE(root.Exists("/tmp/imgbuff.tmp"));

  Image("RedBoot.msys", 3 * kE, 'b');
  ASSERT_EQ(Init(), 0);
  EXPECT_EQ(Row(0).fneedupdate, 1);
  EXPECT_EQ(Row(0).datalen, 3 * kE);
  EXPECT_FALSE(root.Exists("/tmp/imgbuff.tmp"));
}

TEST_F(FlashInit, FailedChecksumIsNoMatch) {
  Image("RedBoot.msys", 3 * kE, 'a');
  root.Remove("/usr/bin/cksum");       // the link, not the host's tool
  root.StubTool("/usr/bin/cksum", 1);  // prints no words
  ASSERT_EQ(Init(), 0);
  EXPECT_EQ(Row(0).fneedupdate, 0);  // left as it is
  EXPECT_FALSE(Logged("checksum matches"));
  EXPECT_TRUE(Logged("Skipping RedBoot.msys: cannot compare it with /dev/mtd0"));
}

TEST_F(FlashInit, FailedCopyRewritesTheBootLoader) {
  Image("RedBoot.msys", 3 * kE, 'a');
  root.Remove("/bin/cp");
  root.StubTool("/bin/cp", 1);
  ASSERT_EQ(Init(), 0);
  EXPECT_EQ(Row(0).fneedupdate, 1);
  EXPECT_TRUE(
      Logged("fail to copy Image (/volume1/upd@te/RedBoot.msys) to a temp file. "
             "WEXITSTATUS()=1"));
}

}  // namespace
