#include <gtest/gtest.h>
#include <sys/sem.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "hw/hw.h"
#include "platform/clock.h"
#include "support/ebox.h"
#include "support/root.h"
#include "vlibc/errstate.h"

namespace {

using vxm::test::AddChip;
using vxm::test::Chip;
using vxm::test::ChipWrites;
using vxm::test::Contains;
using vxm::test::EBoxSupport;
using vxm::test::HostDir;
using vxm::test::TestRoot;
using Words = std::vector<uint32_t>;

// A unit of chips on hosts 1, 2, ...: the first one's EMID is 0.
class EBoxUnit : public ::testing::Test {
 protected:
  void SetUp() override {
    vxm::clock::SetScale(0);
    EBoxSupport(root_, 1);
  }
  void TearDown() override {
    VORNEBoxHandleFree(unit_.next);
    vxm::clock::SetScale(1);
  }

  void Build(const std::vector<Chip>& chips) {
    for (const auto& c : chips) AddChip(root_, c);
    const int first = chips.front().host;
    ASSERT_EQ(VORNEBoxUnitHandleGet(HostDir(first).c_str(), &unit_, first), 1);
    ASSERT_EQ(VORNEBoxHandleGet(HostDir(first).c_str(), unit_.next, first), 1);
    VORNEBoxHandle* last = unit_.next;
    for (size_t i = 1; i < chips.size(); ++i) {
      auto* h = static_cast<VORNEBoxHandle*>(std::calloc(1, sizeof(VORNEBoxHandle)));
      ASSERT_EQ(VORNEBoxHandleGet(HostDir(chips[i].host).c_str(), h, chips[i].host), 1);
      last->next = h;
      last = h;
    }
  }

  static Chip Member(int host, const char* emid, const char* model, const char* family = "3xxx") {
    Chip c;
    c.host = host;
    c.emid = emid;
    c.unique = model;
    c.family = family;
    c.devices = "/dev/sd" + std::string(1, static_cast<char>('a' + host)) + "1";
    // On, with the image bits of register 3 or 6 clear.
    c.regs = {{3, 0}, {4, 0}, {5, 0}, {6, 0}, {17, 0}, {18, 0x20}, {20, 0}};
    return c;
  }

  TestRoot root_;
  VORNEBoxHandle unit_{};
};

TEST_F(EBoxUnit, DiskIndexIsRoutedAcrossChips) {
  Build({Member(1, "0", "Halvet"), Member(2, "1", "Halvet")});
  struct Case {
    unsigned index;
    int rc;
    Words first, second;  // words each chip received
  };
  // Further chips of Halvet rebuild their image from register 6.
  const Case cases[] = {
      {1, 1, {0x180, 0x200, 0x280, 0x2}, {}},
      {4, 1, {}, {0x300, 0x200, 0x280, 0x2}},
      {6, 0, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    vxm::test::SetChipState(root_, 1, "writes", "");
    vxm::test::SetChipState(root_, 2, "writes", "");
    EXPECT_EQ(unit_.LedDiskStatusControl(&unit_, 4, c.index), c.rc);
    EXPECT_EQ(ChipWrites(root_, 1), c.first);
    EXPECT_EQ(ChipWrites(root_, 2), c.second);
  }
}

TEST_F(EBoxUnit, DiskCountSumsTheChips) {
  Build({Member(1, "0", "Halvet"), Member(2, "1", "Halvet")});
  EXPECT_EQ(unit_.MaxDiskGet(&unit_), 6);
  // The second chip now reports a model the table does not know.
  root_.WriteKeyValues(
      HostDir(2) + "vorn_pm_info",
      {{"error_handle", "no"}, {"deviceid", "0x3726"}, {"EMID", "1"}, {"Unique", "Zorro"}});
  EXPECT_EQ(unit_.MaxDiskGet(&unit_), -1);
  EXPECT_TRUE(Contains(root_.SyslogLines(), "failed to get disk number of host 2"));
  // No index reaches a chip whose disk count is unknown.
  EXPECT_EQ(unit_.LedDiskStatusControl(&unit_, 4, 3), 0);
  EXPECT_TRUE(ChipWrites(root_, 2).empty());
}

TEST_F(EBoxUnit, ForwardsToTheFirstChip) {
  Build({Member(1, "0", "Amsel"), Member(2, "1", "Amsel")});
  EXPECT_STREQ(unit_.UniqueGet(&unit_), "Vornimax-Amsel");
  EXPECT_EQ(unit_.IsSupportPowerBtnDisable(&unit_), 0);
  EXPECT_EQ(unit_.DeepSleepLedCtl(&unit_, 1), 1);
  uint32_t flags = 0;
  EXPECT_EQ(unit_.RedundantPowerStatGet(&unit_, &flags), 0);
  EXPECT_EQ(unit_.RedundantPowerStatGet(&unit_, nullptr), -1);
  EXPECT_TRUE(Contains(root_.SyslogLines(), "Wrong parameter"));
  EXPECT_EQ(unit_.PsuBuzzerMute(&unit_), -1);
  EXPECT_EQ(unit_.GpioAddrGet(&unit_, 3), 0x180u);
  EXPECT_EQ(unit_.FanControl(&unit_, 7), 1);
  EXPECT_EQ(ChipWrites(root_, 1), (Words{0x180, 0x200, 0x280, 0x0}));
  // The second chip of a model without further chips has no slots at all.
  EXPECT_EQ(unit_.LedDiskStatusAllControl(&unit_, 4), 1);
  EXPECT_TRUE(ChipWrites(root_, 2).empty());

  EXPECT_STREQ(VORNEBoxUnitUniqueGet(nullptr), "Unknown");
  EXPECT_EQ(VORNEBoxUnitDeepSleepLedCtl(nullptr, 1), 0);
  EXPECT_EQ(VLIBCErrGet(), 0x0D00);
  EXPECT_EQ(VORNEBoxUnitIsSupportPowerBtnDisable(nullptr), -1);
  EXPECT_EQ(VORNEBoxUnitGpioAddrGet(nullptr, 9), 9u);
  VORNEBoxHandle empty{};
  EXPECT_EQ(VORNEBoxUnitIsSupportPowerBtnDisable(&empty), -1);
  EXPECT_EQ(VORNEBoxUnitRedundantPowerStatGet(&empty, &flags), -1);
}

TEST_F(EBoxUnit, PowerButtonSupportFollowsTheFirstChip) {
  Build({Member(1, "0", "Fennick")});
  EXPECT_EQ(unit_.IsSupportPowerBtnDisable(&unit_), 1);
}

TEST_F(EBoxUnit, LedDiskLightStopsAtTheFirstFailure) {
  Chip first = Member(1, "0", "Tivra", "9705");
  first.info = {{"error_handle", "yes"}};
  Build({first, Member(2, "1", "Tivra", "9705")});
  EXPECT_EQ(unit_.LedDiskLight(&unit_, 1), 0);
  EXPECT_TRUE(ChipWrites(root_, 2).empty());
  // Error processing on any chip is the unit's.
  int inError = 0;
  EXPECT_EQ(unit_.ErrorProcessGet(&unit_, &inError), 1);
  EXPECT_EQ(inError, 1);
}

TEST_F(EBoxUnit, LedDiskLightReachesEveryChip) {
  Build({Member(1, "0", "Tivra", "9705"), Member(2, "1", "Tivra", "9705")});
  EXPECT_EQ(unit_.LedDiskLight(&unit_, 0), 1);
  EXPECT_FALSE(ChipWrites(root_, 1).empty());
  EXPECT_FALSE(ChipWrites(root_, 2).empty());
  int inError = 1;
  EXPECT_EQ(unit_.ErrorProcessGet(&unit_, &inError), 1);
  EXPECT_EQ(inError, 0);
}

TEST_F(EBoxUnit, WaitAndSignalAreNoLock) {
  Build({Member(1, "0", "Amsel")});
  EXPECT_EQ(unit_.Wait(&unit_), 1);
  EXPECT_EQ(unit_.Signal(&unit_), 1);
  EXPECT_EQ(::semctl(unit_.Semid, 0, GETVAL), 1);
  EXPECT_TRUE(Contains(root_.SyslogLines(), "This function should not be called!!!"));
}

TEST_F(EBoxUnit, DiskPathsOfAllChips) {
  Chip a = Member(1, "0", "Halvet");
  a.devices = "/dev/sdb,/dev/sdc,/dev/sdd";
  Chip b = Member(2, "1", "Halvet");
  b.devices = "/dev/sde,/dev/sdf,/dev/sdg";
  Build({a, b});
  char buf[512];
  ASSERT_EQ(unit_.DiskPathGet(&unit_, buf, sizeof buf), 1);
  EXPECT_STREQ(buf, "/dev/sdb,/dev/sdc,/dev/sdd,/dev/sde,/dev/sdf,/dev/sdg");
  EXPECT_EQ(unit_.DiskPathGet(&unit_, buf, 511), 0);
  // The unit's own info file is the first chip's.
  EXPECT_EQ(unit_.HasDeviceList(&unit_), 1);
  char id[32];
  ASSERT_EQ(unit_.DeviceIdGet(&unit_, id, sizeof id), 1);
  EXPECT_STREQ(id, "0x3726");
}

TEST_F(EBoxUnit, UnitHandleNeedsAKnownFamily) {
  Chip c = Member(1, "0", "Amsel");
  c.deviceId = "0x1234";
  AddChip(root_, c);
  VORNEBoxHandle u;
  EXPECT_EQ(VORNEBoxUnitHandleGet(HostDir(1).c_str(), &u, 1), 0);
}

}  // namespace
