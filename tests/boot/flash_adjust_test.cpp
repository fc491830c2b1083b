/*
 * Tests the planner that moves erase blocks between flash partitions when one is too small, and
 * the name lookups beside it. A positive balance means blocks to spare, a negative one blocks
 * missing. Rows lays out a table, Adjust runs the planner over it, and the tests compare the
 * result with worked values. Partitions that shrink or shift must be rewritten, either from an
 * image in the patch or from a copy that Backup puts under the patch directory. A refused plan
 * must leave the rows as they were.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "boot/boot_settings.h"
#include "boot/flash_patch_info.h"
#include "support/root.h"

namespace {

using vxm::test::Contains;
using vxm::test::TestRoot;

constexpr uint32_t kE = 0x1000;
constexpr const char* kPatch = "/volume1/upd@te";

struct Part {
  const char* part;
  const char* file;
  uint32_t blocks;  // partition size in erase blocks
  int32_t balance;
  int32_t image;  // the patch carries an image (fneedupdate)
};

// Rows laid out one after the other from address 0.
std::vector<UPDTPatchInfo> Rows(const std::vector<Part>& parts) {
  std::vector<UPDTPatchInfo> rows;
  uint32_t at = 0;
  for (const auto& p : parts) {
    UPDTPatchInfo r{};
    r.part = p.part;
    r.file = p.file;
    r.start = at;
    r.size = p.blocks * kE;
    // Spare blocks are the part without data: 8 blocks with balance 3 give size 0x8000 and datalen
    // 0x5000. A negative balance leaves datalen equal to size.
    r.datalen = (p.blocks - static_cast<uint32_t>(p.balance > 0 ? p.balance : 0)) * kE;
    r.balance = p.balance;
    r.fneedupdate = p.image;
    r.frequired = 1;
    rows.push_back(r);
    at += r.size;
  }
  rows.push_back(UPDTPatchInfo{});  // the table's zero row
  return rows;
}

bool SameRows(const std::vector<UPDTPatchInfo>& a, const std::vector<UPDTPatchInfo>& b) {
  // Compares raw bytes, so the file names match by address: one swapped for equal text elsewhere
  // would count as a change.
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof a[0]) == 0;
}

class FlashAdjust : public ::testing::Test {
 protected:
  void SetUp() override {
    // These globals outlive a test, so each test starts by setting them again.
    gEraseBlockSize = kE;
    gblGroupUpdate = 0;
    std::strcpy(gszPatchDir, kPatch);
    root.Mkdir(std::string(kPatch) + "/b@ckup");
  }
  void TearDown() override { gszPatchDir[0] = '\0'; }
  int Adjust(std::vector<UPDTPatchInfo>& rows) {
    // The zero row at the end is left out of the count.
    return ErrUPDTAdjustPartitionSize(rows.data(), static_cast<int>(rows.size()) - 1);
  }
  void Backup(const std::string& name, size_t bytes, char fill) {
    std::string data(bytes, fill);
    // A digit every 97 bytes ties the content to its offset ('0' at 0, '7' at 97, '4' at 194), so
    // a copy cut from the wrong place would differ.
    for (size_t i = 0; i < bytes; i += 97) data[i] = static_cast<char>('0' + i % 10);
    root.Write(std::string(kPatch) + "/b@ckup/mtd_" + name, data);
  }
  bool Logged(std::string_view s) const { return Contains(root.SyslogLines(), s); }
  TestRoot root;
};

TEST_F(FlashAdjust, NothingShortChangesNothing) {
  // Spare blocks alone are no reason to move anything: no row here has a negative balance.
  auto rows = Rows({{"RedBoot", "RedBoot.msys", 4, 1, 0},
                    {"zImage", "zImage", 8, 2, 1},
                    {"rd.gz", "rd.bin", 8, 0, 1},
                    {"vendor", "vendor", 1, 0, 0}});
  auto before = rows;
  ASSERT_EQ(Adjust(rows), 0);
  EXPECT_TRUE(SameRows(rows, before));
}

TEST_F(FlashAdjust, TwoBlocksFromTwoDonorsInTurn) {
  // RedBoot lacks 2 blocks. The last two rows have one each to spare, but their names are reserved
  // and they do not lend.
  auto rows = Rows({{"RedBoot", "RedBoot.msys", 4, -2, 1},
                    {"zImage", "zImage", 8, 3, 1},
                    {"rd.gz", "rd.bin", 8, 3, 1},
                    {"vendor", "vendor", 1, 0, 0},
                    {"RedBoot Config", "RedBoot Config", 1, 1, 0},
                    {"FIS directory", "FIS directory", 1, 1, 0}});
  auto before = rows;
  ASSERT_EQ(Adjust(rows), 0);
  struct Want {
    int32_t balance, change;
    uint32_t start, size;
  };
  // RedBoot grows from 4 to 6 blocks, so zImage starts at 6. With 7 blocks each, zImage ends at 13
  // and rd.gz at 20, which is where vendor began before, so the reserved rows stay in place.
  const Want want[] = {
      {0, 2, 0, 6 * kE},         // the boot loader may receive blocks
      {2, -1, 6 * kE, 7 * kE},   // first block from the earlier donor
      {2, -1, 13 * kE, 7 * kE},  // second from the later one, then the larger
      {0, 0, 20 * kE, kE},      {1, 0, 21 * kE, kE}, {1, 0, 22 * kE, kE},
  };
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(rows[i].balance, want[i].balance) << rows[i].part;
    EXPECT_EQ(rows[i].nblockchange, want[i].change) << rows[i].part;
    EXPECT_EQ(rows[i].start, want[i].start) << rows[i].part;
    EXPECT_EQ(rows[i].size, want[i].size) << rows[i].part;
    // The first three rows changed place or size and must be written; the reserved rows keep the
    // flag they had.
    EXPECT_EQ(rows[i].fneedupdate, i < 3 ? 1 : before[i].fneedupdate) << rows[i].part;
  }
}

TEST_F(FlashAdjust, ShiftRewritesMovedPartitionsFromTheirBackup) {
  // a lends a block to c; b moves with them, and the patch has no image of b.
  auto rows = Rows({{"RedBoot", "RedBoot.msys", 4, 0, 0},
                    {"a", "a.img", 8, 2, 0},
                    {"b", "b.img", 4, 1, 0},
                    {"c", "c.img", 4, -1, 1},
                    {"d", "d.img", 4, 0, 0},
                    {"vendor", "vendor", 2, 0, 0}});
  // The copies have the length of the old partitions, 8 and 4 blocks.
  Backup("a", 8 * kE, 'a');
  Backup("b", 4 * kE, 'b');
  auto before = rows;
  // In blocks, end excluded, a goes from 4-12 to 4-11, b from 12-16 to 11-15 and c from 16-20 to
  // 15-20. The lender is a, with 2 blocks to spare against the 1 of b.
  ASSERT_EQ(Adjust(rows), 0);

  EXPECT_TRUE(std::memcmp(&rows[0], &before[0], sizeof rows[0]) == 0);  // RedBoot stays
  // The donor shrinks in place.
  EXPECT_EQ(rows[1].start, before[1].start);
  EXPECT_EQ(rows[1].size, 7 * kE);
  EXPECT_EQ(rows[1].nblockchange, -1);
  // Everything after it up to the short one starts a block earlier.
  EXPECT_EQ(rows[2].start, before[2].start - kE);
  EXPECT_EQ(rows[2].size, before[2].size);
  EXPECT_EQ(rows[3].start, before[3].start - kE);
  EXPECT_EQ(rows[3].size, 5 * kE);
  EXPECT_STREQ(rows[3].file, "c.img");
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(rows[i].fneedupdate, 1) << rows[i].part;
  // Behind the short one nothing moves.
  EXPECT_TRUE(std::memcmp(&rows[4], &before[4], 2 * sizeof rows[0]) == 0);

  // Without images in the patch, a and b come back from their copies: b
  // whole, a cut to its new size.
  EXPECT_STREQ(rows[2].file, "b@ckup/mtd_b");
  ASSERT_STREQ(rows[1].file, "b@ckup/mtd_a.resized");
  // The cut must hold the first 7 blocks of the copy, the size that a has now.
  std::string cut = root.Read(std::string(kPatch) + "/b@ckup/mtd_a.resized");
  EXPECT_EQ(cut, root.Read(std::string(kPatch) + "/b@ckup/mtd_a").substr(0, 7 * kE));
  EXPECT_EQ(root.Read(std::string(kPatch) + "/b@ckup/mtd_a").size(), 8 * kE);  // kept for rollback
}

TEST_F(FlashAdjust, PlanRefusedWithoutABackupCopy) {
  // rd.gz lacks one block and zImage is the donor, so zImage would shrink from 8 to 7 blocks and
  // need rewriting, though the patch holds no image of it.
  const std::vector<Part> parts = {{"RedBoot", "RedBoot.msys", 4, 0, 0},
                                   {"zImage", "zImage", 8, 2, 0},
                                   {"rd.gz", "rd.bin", 4, -1, 1}};
  struct Case {
    const char* what;
    int backupBytes;  // -1: none
    int group;
  };
  // The copy has to be as long as the 8-block partition, so 4 blocks are refused. In a group
  // update even a copy of the right length does not count.
  const Case cases[] = {
      {"no copy", -1, 0},
      {"copy of another length", 4 * kE, 0},
      {"group update: no copy of this run", 8 * kE, 1},
  };
  for (const auto& c : cases) {
    root.Remove(std::string(kPatch) + "/b@ckup/mtd_zImage");
    if (c.backupBytes >= 0) Backup("zImage", static_cast<size_t>(c.backupBytes), 'z');
    gblGroupUpdate = c.group;
    auto rows = Rows(parts);
    auto before = rows;
    EXPECT_EQ(Adjust(rows), -1) << c.what;
    // Donor and recipient depend on each other, so a refused plan must not leave part of its
    // changes in the rows.
    EXPECT_TRUE(SameRows(rows, before)) << c.what;
    EXPECT_TRUE(Logged("[zImage] must be rewritten but has no image and no backup copy")) << c.what;
  }
  // With the copy the same plan goes through; the name is matched ignoring case.
  gblGroupUpdate = 0;
  root.Remove(std::string(kPatch) + "/b@ckup/mtd_zImage");
  Backup("ZIMAGE", 8 * kE, 'z');
  auto rows = Rows(parts);
  ASSERT_EQ(Adjust(rows), 0);
  // The new file name keeps the spelling of the copy that was found, not that of the partition.
  EXPECT_STREQ(rows[1].file, "b@ckup/mtd_ZIMAGE.resized");
}

TEST_F(FlashAdjust, BootLoaderNeverLends) {
  for (const char* name : {"RedBoot", "REDBOOT"}) {
    // RedBoot is the one row with blocks to spare, 5 of them. Refusing it as a donor leaves zImage
    // short and the plan fails, and both spellings of the name must be recognised.
    auto rows = Rows({{name, "RedBoot.msys", 8, 5, 0},
                      {"zImage", "zImage", 4, -1, 1},
                      {"rd.gz", "rd.bin", 4, 0, 1}});
    auto before = rows;
    EXPECT_EQ(Adjust(rows), -1) << name;
    EXPECT_TRUE(SameRows(rows, before)) << name;
  }
  EXPECT_TRUE(Logged("negative balance"));
}

TEST_F(FlashAdjust, ReservedRecipientIsRefused) {
  // zImage has 3 blocks to spare, so the refusal is due to the recipient and not to a lack of
  // donors.
  auto rows = Rows({{"RedBoot", "RedBoot.msys", 4, 0, 0},
                    {"zImage", "zImage", 8, 3, 1},
                    {"vendor", "vendor", 1, -1, 1}});
  auto before = rows;
  EXPECT_EQ(Adjust(rows), -1);
  EXPECT_TRUE(SameRows(rows, before));
  EXPECT_TRUE(Logged("reserved partition [vendor] cannot grow"));
}

TEST(FlashNames, DeviceMapFisRecordsAndReservedNames) {
  TestRoot root;
  const UPDTPartitionDevice saved[2] = {gPartitionDeviceTable[0], gPartitionDeviceTable[15]};
  // Fills all 15 pairs so that no blank one ends the map early; the search for the sixteenth name
  // then runs into the limit itself.
  for (int i = 0; i < 15; ++i) gPartitionDeviceTable[i] = {"x", "/dev/x"};
  gPartitionDeviceTable[0] = {"RedBoot", "/dev/mtd0"};
  gPartitionDeviceTable[1] = {"FIS directory", "/dev/mtd5"};
  gPartitionDeviceTable[15] = {"past the end", "/dev/mtd15"};
  EXPECT_STREQ(SzUPDTGetDeviceByName("fis DIRECTORY"), "/dev/mtd5");
  EXPECT_STREQ(SzUPDTGetDeviceByName("RedBoot"), "/dev/mtd0");
  EXPECT_EQ(SzUPDTGetDeviceByName("past the end"), nullptr);  // 15 pairs at most
  EXPECT_EQ(SzUPDTGetDeviceByName(nullptr), nullptr);
  EXPECT_TRUE(Contains(root.SyslogLines(), "unknown partition name [past the end]"));
  // Entries 3 to 14 are still named x, but they lie behind the blank one.
  gPartitionDeviceTable[2] = {};
  EXPECT_EQ(SzUPDTGetDeviceByName("x"), nullptr);  // a pair without a name ends the map
  for (int i = 0; i < 16; ++i) gPartitionDeviceTable[i] = {};
  gPartitionDeviceTable[0] = saved[0];
  gPartitionDeviceTable[15] = saved[1];

  // Three records of 256 bytes, each beginning with its name in a field of 16 bytes.
  std::string fis(3 * 256, '\0');
  std::memcpy(&fis[0], "RedBoot", 7);
  std::memcpy(&fis[256], "ABCDEFGHIJKLMNOP", 16);  // fills the name field
  std::memcpy(&fis[512], "zImage", 6);
  EXPECT_EQ(GetIdxByName("ZIMAGE", fis.data(), 3), 2);
  // With a count of 2 the search ends before record 2, where zImage is.
  EXPECT_EQ(GetIdxByName("zImage", fis.data(), 2), -1);
  EXPECT_EQ(GetIdxByName("abcdefghijklmnop", fis.data(), 3), 1);
  // The first 16 letters equal the full name field of record 1, yet the longer name must not match
  // it.
  EXPECT_EQ(GetIdxByName("ABCDEFGHIJKLMNOPzImage", fis.data(), 3), -1);
  EXPECT_EQ(GetIdxByName(nullptr, fis.data(), 3), -1);
  EXPECT_EQ(GetIdxByName("zImage", nullptr, 3), -1);

  struct Case {
    const char* name;
    int reserved;
  };
  // RedBoot is not reserved, since it may receive blocks even though it does not lend. vendor2
  // shows that the whole name has to match, not just its beginning.
  for (const Case c : {Case{"vendor", 1},
                       {"VENDOR", 1},
                       {"RedBoot Config", 1},
                       {"fis directory", 1},
                       {"RedBoot", 0},
                       {"zImage", 0},
                       {"vendor2", 0}})
    EXPECT_EQ(UPDTIsFISReservedName(c.name), c.reserved) << c.name;
}

}  // namespace
