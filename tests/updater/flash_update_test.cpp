#include "updater/boot/flash_update.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "boot/mtd.h"
#include "boot/patch_info.h"
#include "platform/sys.h"
#include "support/flash.h"
#include "support/root.h"
#include "updater/updater_globals.h"

namespace {

using vxm::test::Contains;
using vxm::test::FisRecord;
using vxm::test::FlashKey;
using vxm::test::TemplateDevice;
using vxm::test::TestRoot;

constexpr uint32_t E = 0x10000;
constexpr const char* kPatch = "/volume1/upd@te";

std::string Image(size_t size, unsigned seed) {
  std::string s(size, '\0');
  for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 131 + seed * 17 + i / 7) & 0xFF);
  return s;
}

size_t IndexOf(const std::vector<std::string>& lines, const std::string& needle) {
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].find(needle) != std::string::npos) return i;
  return std::string::npos;
}

class Flash : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"/bin/mkdir", "/bin/rm", "/bin/dd"}) root_.LinkTool(tool);
    root_.Mkdir("/tmp");
    root_.Mkdir(kPatch);
    std::strcpy(gszPatchDir, kPatch);
    std::strcpy(gszDevMtdPartition, "/dev/mtd5");
    std::memset(gPartitionDeviceTable, 0, sizeof gPartitionDeviceTable);
    for (size_t i = 0; i < 6; ++i) {
      devices_[i] = TemplateDevice(i);
      gPartitionDeviceTable[i] = {vxm::test::kTemplateParts[i], devices_[i].c_str()};
    }
    gullProgressDone = gullProgressTotal = gullProgressBase = 0;
    ASSERT_EQ(vxm::sys::chdir(kPatch), 0);
    records_ = vxm::test::TemplateRecords(E, {2, 8, 8, 1, 1, 1},
                                          {0x18000, 0x50000, 0x40000, 0x100, 0x1000, 0x600});
    vxm::test::MakeTemplateFlash(root_, E, records_);
    Reread();
  }
  void TearDown() override { ::chdir(saved_.c_str()); }

  void Reread() {
    fis_ = root_.Read("/dev/mtd5");
    int length = 0;
    count_ =
        VORNMTDGetPartitionInfo("/dev/mtd5", fis_.data(), static_cast<int>(fis_.size()), &length);
    ASSERT_EQ(count_, 6);
  }

  // The patch carries images for the rows given; the others are left out.
  void Plan(const std::vector<std::pair<int, size_t>>& images) {
    std::memset(gBootFileTable, 0, sizeof(UPDTPatchInfo) * kUPDTPatchTableRows);
    gBootFileTableCount = 6;
    for (int i = 0; i < 6; ++i) {
      const FisRecord& r = records_[static_cast<size_t>(i)];
      gBootFileTable[i] = {vxm::test::kTemplateParts[i],
                           vxm::test::kTemplateFiles[i],
                           r.address,
                           r.datalen,
                           r.size,
                           static_cast<int32_t>(r.size / E - (r.datalen + E - 1) / E),
                           0,
                           0,
                           1};
    }
    for (auto [i, size] : images) {
      root_.Write(std::string(kPatch) + "/" + vxm::test::kTemplateFiles[i],
                  Image(size, static_cast<unsigned>(i)));
      gBootFileTable[i].datalen = static_cast<uint32_t>(size);
      gBootFileTable[i].fneedupdate = 1;
    }
  }
  // zImage takes one erase block from rd.gz, as the adjustment leaves it.
  void GrowKernel() {
    gBootFileTable[1].size += E;
    gBootFileTable[2].start += E;
    gBootFileTable[2].size -= E;
    gBootFileTable[2].fneedupdate = 1;
  }

  std::vector<std::string> Devices() const {
    std::vector<std::string> out;
    for (const auto& d : devices_) out.push_back(root_.Read(d));
    return out;
  }

  std::string saved_ = std::filesystem::current_path();
  TestRoot root_;
  std::string devices_[6];
  std::vector<FisRecord> records_;
  std::string fis_;
  int count_ = 0;
};

TEST_F(Flash, UpdateWritesMarkedPartitionsAndTheirEntries) {
  Plan({{1, 0x80123}, {2, 0x30000}});
  GrowKernel();
  // Locked, stale and grown areas: only unlock, erase and write in that
  // order, after the size is set, give back the image.
  for (int i : {1, 2}) vxm::test::SetFlashKey(root_, devices_[i], "locked", "11111111");
  const std::string untouched[] = {root_.Read("/dev/mtd0"), root_.Read("/dev/mtd3")};

  ASSERT_EQ(UPDTDoPatch(fis_.data(), count_), 0);

  for (int i : {1, 2}) {
    SCOPED_TRACE(i);
    const UPDTPatchInfo& row = gBootFileTable[i];
    std::string want = Image(row.datalen, static_cast<unsigned>(i));
    want.resize(row.size, '\xFF');
    EXPECT_EQ(root_.Read(devices_[i]), want);
    EXPECT_EQ(std::stoul(FlashKey(root_, devices_[i], "size"), nullptr, 0), row.size);
    EXPECT_EQ(std::stoul(FlashKey(root_, devices_[i], "offset"), nullptr, 0), row.start);
  }
  EXPECT_EQ(root_.Read("/dev/mtd0"), untouched[0]);
  EXPECT_EQ(root_.Read("/dev/mtd3"), untouched[1]);

  Reread();
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    const UPDTPatchInfo& row = gBootFileTable[i];
    const FisRecord& old = records_[static_cast<size_t>(i)];
    bool written = row.fneedupdate == 1;
    EXPECT_EQ(VORNFISRecordAddress(fis_.data(), i), written ? row.start : old.address);
    EXPECT_EQ(VORNFISRecordSize(fis_.data(), i), written ? row.size : old.size);
    EXPECT_EQ(VORNFISRecordDataLength(fis_.data(), i), written ? row.datalen : old.datalen);
  }

  auto log = root_.SyslogLines();
  for (int i : {1, 2}) {
    std::string dev = "(" + devices_[i] + ")";
    size_t erase = IndexOf(log, "Try to Erase MTD Partition" + dev);
    size_t write = IndexOf(log, "Try to Write MTD Partition" + dev);
    size_t verify = IndexOf(log, "Try to Verify MTD Partition" + dev);
    size_t done = IndexOf(log, std::string("Finish updating [") + gBootFileTable[i].part + "]");
    EXPECT_LT(erase, write);
    EXPECT_LT(write, verify);
    EXPECT_LT(verify, done);
    EXPECT_NE(done, std::string::npos);
  }
  EXPECT_TRUE(Contains(log, "UPDTDoPatch: skip updating [RedBoot]"));
  EXPECT_EQ(root_.Read("/tmp/update.progress").substr(0, 6), "P:100:");
}

TEST_F(Flash, VerifyFailureRetriesThenTheRollbackRestoresEverything) {
  Plan({{1, 0x60000}, {2, 0x30000}});
  GrowKernel();
  // Every write of rd.gz comes back wrong in its third 8 KiB block.
  vxm::test::SetFlashKey(root_, "/dev/mtd2", "corrupt_at", std::to_string(0x4000 + 7));
  const std::vector<std::string> before = Devices();
  auto size = [&](const char* dev) { return std::stoul(FlashKey(root_, dev, "size"), nullptr, 0); };
  const unsigned long sizes[] = {size("/dev/mtd1"), size("/dev/mtd2")};

  ASSERT_EQ(UPDTBackupOldPartition(fis_.data(), count_), 0);
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(root_.Read(std::string(kPatch) + "/b@ckup/mtd_" + vxm::test::kTemplateParts[i]),
              before[static_cast<size_t>(i)]);
  ASSERT_EQ(UPDTDoPatch(fis_.data(), count_), -1);

  auto log = root_.SyslogLines();
  for (int k = 0; k < 3; ++k)
    EXPECT_TRUE(
        Contains(log, "Try to Erase MTD Partition(/dev/mtd2), [" + std::to_string(k) + "/3]"));
  EXPECT_FALSE(Contains(log, "Try to Erase MTD Partition(/dev/mtd2), [3/3]"));
  EXPECT_TRUE(Contains(log, "error at offset 0x16384"));
  EXPECT_TRUE(Contains(log, "Try to Update [/dev/mtd2] 3 counts failed ..."));
  // The kernel's entry was rewritten after its verification, rd.gz's never.
  std::string dir = root_.Read("/dev/mtd5");
  EXPECT_EQ(VORNFISRecordSize(dir.data(), 1), gBootFileTable[1].size);
  EXPECT_EQ(VORNFISRecordSize(dir.data(), 2), records_[2].size);

  ASSERT_EQ(UPDTRollBack(fis_.data(), count_), 0);
  EXPECT_EQ(Devices(), before);
  EXPECT_EQ(size("/dev/mtd1"), sizes[0]);
  EXPECT_EQ(size("/dev/mtd2"), sizes[1]);
  EXPECT_TRUE(Contains(root_.SyslogLines(), "UPDTRollBack: skip recoverying [vendor]"));
}

TEST_F(Flash, RollbackGoesOnPastAPartitionItCannotRestore) {
  Plan({{1, 0x60000}, {2, 0x30000}});
  const std::vector<std::string> before = Devices();
  ASSERT_EQ(UPDTBackupOldPartition(fis_.data(), count_), 0);
  ASSERT_EQ(UPDTDoPatch(fis_.data(), count_), 0);
  root_.Remove(std::string(kPatch) + "/b@ckup/mtd_zImage");
  EXPECT_EQ(UPDTRollBack(fis_.data(), count_), -1);
  EXPECT_EQ(root_.Read("/dev/mtd2"), before[2]);
}

TEST_F(Flash, EraseEdges) {
  struct Case {
    const char* name;
    uint32_t size, eraseSize;
    vxm::test::KeyValues extra;
    size_t image;  // 0: nothing marked
    int rc;
    const char* logged;
  };
  const Case cases[] = {
      {"erase blocks above the chunk",
       0x200000,
       0x100000,
       {},
       0x1000,
       -1,
       "ERROR!! Erase Size Per Cycle Smaller Than Flash Minimal Erase Size!!"},
      {"one chunk, then one block",
       0x90000,
       0x10000,
       {{"fail_erase_at", "0x80000"}},
       0x1000,
       0,
       "UPDTDoPatch: VORNMTDErasePartitionRange() 524288 - 589824 fail"},
      {"a whole chunk",
       0x80000,
       0x10000,
       {{"fail_erase_at", "0x70000"}},
       0x1000,
       0,
       "UPDTDoPatch: VORNMTDErasePartitionRange() 0 - 524288 fail"},
      {"nothing marked",
       0x80000,
       0x10000,
       {{"locked", "11111111"}},
       0,
       0,
       "UPDTDoPatch: skip updating [zImage]"},
      {"an empty image",
       0x80000,
       0x10000,
       {},
       std::string::npos,
       -1,
       "Try to Update [/dev/mtd1] 3 counts failed ..."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    records_[1].size = c.size;
    records_[1].address = c.eraseSize > E ? c.eraseSize : 2 * E;  // aligned, as the driver wants
    const std::string stale(c.size, 'z');
    vxm::test::MakeFlash(root_, "/dev/mtd1", c.size, c.eraseSize, stale, c.extra);
    if (c.image == 0) {
      Plan({});
    } else if (c.image == std::string::npos) {
      Plan({{1, 0}});
    } else {
      Plan({{1, c.image}});
    }
    gullProgressDone = gullProgressTotal = gullProgressBase = 0;
    EXPECT_EQ(UPDTDoPatch(fis_.data(), count_), c.rc);
    EXPECT_TRUE(Contains(root_.SyslogLines(), c.logged));
    if (c.image == 0 || c.eraseSize > 0x80000) {
      EXPECT_EQ(root_.Read("/dev/mtd1"), stale);
    }
    if (c.image == 0) {
      EXPECT_EQ(FlashKey(root_, "/dev/mtd1", "locked"), "11111111");
    }
    if (c.image == std::string::npos) {
      EXPECT_EQ(root_.Read("/tmp/update.progress").substr(0, 5), "P:60:");
    }
    root_.Remove("/.emu/syslog");
  }
}

TEST(FlashFiles, CopyAndVerifyFailuresNameTheirOperation) {
  TestRoot root;
  root.Write("/volume1/img", "abc");
  root.Write("/volume1/dev", "abc");
  struct Case {
    const char* what;
    bool verify;
    const char* from;
    const char* to;
    int64_t length, block;
    int rc;
    const char* logged;  // nullptr: no line at all
  };
  const Case cases[] = {
      {"no source", false, nullptr, "/volume1/dev", 3, 16, -1, nullptr},
      {"no length", false, "/volume1/img", "/volume1/dev", 0, 16, -1, nullptr},
      {"no block", true, "/volume1/img", "/volume1/dev", 3, 0, -1, nullptr},
      {"missing source", false, "/volume1/none", "/volume1/dev", 3, 16, -1,
       "(UPDTCopyFile) open [/volume1/none] error: (2)"},
      {"missing destination, not created", false, "/volume1/img", "/volume1/new", 3, 16, -1,
       "(UPDTCopyFile) open [/volume1/new] error: (2)"},
      {"missing device", true, "/volume1/img", "/volume1/none", 3, 16, -1,
       "(UPDTVerifyFile) open [/volume1/none] error: (2)"},
      {"short copy still succeeds", false, "/volume1/img", "/volume1/dev", 5, 2, 0,
       "(UPDTCopyFile) read file [/volume1/img] only 3 bytes, 5 bytes needed"},
      {"short comparison still succeeds", true, "/volume1/img", "/volume1/dev", 5, 2, 0,
       "(UPDTVerifyFile) read file [/volume1/img] only 3 bytes, 5 bytes needed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    root.Remove("/.emu/syslog");
    int rc = c.verify ? UPDTVerifyFile(c.from, c.to, c.length, c.block)
                      : UPDTCopyFile(c.from, c.to, c.length, c.block);
    EXPECT_EQ(rc, c.rc);
    auto log = root.SyslogLines();
    if (c.logged) {
      EXPECT_TRUE(Contains(log, c.logged));
    } else {
      EXPECT_TRUE(log.empty());
    }
  }
  EXPECT_FALSE(root.Exists("/volume1/new"));
}

}  // namespace
