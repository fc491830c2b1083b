#include <gtest/gtest.h>
#include <sys/sem.h>

#include <functional>
#include <string>
#include <vector>

#include "hw/ebox_fixture.h"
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
using vxm::test::OpenChip;
using vxm::test::TestRoot;
using Words = std::vector<uint32_t>;

// Selects of the input registers as they reach the chip.
constexpr uint32_t kSel1 = 0x080, kSel3 = 0x180, kSel4 = 0x200, kSel5 = 0x280, kSel6 = 0x300;

// Inputs of a unit that is on: register 3 gives image bits 0 and 2,
// register 4 bits 5 and 10, register 5 bits 11, 12 and 15.
constexpr uint32_t kReg3 = 0x14, kReg4 = 0x18, kReg5 = 0x1C;
constexpr uint32_t kImage = 0x9C25;
const Words kRebuild = {kSel3, kSel4, kSel5};

Words Then(Words w, std::initializer_list<uint32_t> more) {
  w.insert(w.end(), more);
  return w;
}

class EBox3xxx : public ::testing::Test {
 protected:
  void SetUp() override { vxm::clock::SetScale(0); }
  void TearDown() override { vxm::clock::SetScale(1); }
};

struct Case {
  const char* what;
  const char* model;
  uint32_t reg3, reg4, reg5;
  std::function<int(VORNEBoxHandle*)> op;
  int rc;
  Words writes;
  const char* log = nullptr;  // a syslog line the case must leave
};

TEST_F(EBox3xxx, SettersWriteTheRebuiltImage) {
  const Case cases[] = {
      {"raid ready off", "Gorsa", kReg3, kReg4, kReg5,
       [](VORNEBoxHandle* h) { return h->LedRaidReadyControl(h, 0); }, 1,
       Then(kRebuild, {kImage & ~0x1800u})},
      {"raid ready 1", "Gorsa", kReg3, kReg4, kReg5,
       [](VORNEBoxHandle* h) { return h->LedRaidReadyControl(h, 1); }, 1,
       Then(kRebuild, {(kImage & ~0x1800u) | 0x800})},
      {"raid ready 2", "Gorsa", kReg3, kReg4, kReg5,
       [](VORNEBoxHandle* h) { return h->LedRaidReadyControl(h, 2); }, 1,
       Then(kRebuild, {(kImage & ~0x1800u) | 0x1000})},
      {"raid ready 3 refused",
       "Gorsa",
       kReg3,
       kReg4,
       kReg5,
       [](VORNEBoxHandle* h) { return h->LedRaidReadyControl(h, 3); },
       0,
       {},
       "Unsupport raid ready led control"},
      {"disk 1 on", "Gorsa", kReg3, kReg4, kReg5,
       [](VORNEBoxHandle* h) { return h->LedDiskStatusControl(h, 4, 1); }, 1,
       Then(kRebuild, {kImage | 0x2})},
      {"disk 2 on keeps the rest", "Gorsa", 0x00, kReg4, kReg5,
       [](VORNEBoxHandle* h) { return h->LedDiskStatusControl(h, 4, 2); }, 1,
       Then(kRebuild, {0x9C20 | 0x4})},
      {"disk 0 off", "Gorsa", kReg3, kReg4, kReg5,
       [](VORNEBoxHandle* h) { return h->LedDiskStatusControl(h, 3, 0); }, 1,
       Then(kRebuild, {kImage & ~0x1u})},
      {"disk 5 of 5 refused without the lock",
       "Gorsa",
       kReg3,
       kReg4,
       kReg5,
       [](VORNEBoxHandle* h) { return h->LedDiskStatusControl(h, 4, 5); },
       0,
       {}},
      {"disk state 5 refused",
       "Gorsa",
       kReg3,
       kReg4,
       kReg5,
       [](VORNEBoxHandle* h) { return h->LedDiskStatusControl(h, 5, 1); },
       0,
       {},
       "Unsupport disk status led control"},
      // An unknown model has no disk count: index 6 is the power button line,
      // 13 the buzzer.
      {"unknown model, index 6",
       "Zorro",
       kReg3,
       kReg4,
       kReg5,
       [](VORNEBoxHandle* h) { return h->LedDiskStatusControl(h, 4, 6); },
       0,
       {}},
      {"unknown model, index 13",
       "Zorro",
       kReg3,
       kReg4,
       kReg5,
       [](VORNEBoxHandle* h) { return h->LedDiskStatusControl(h, 4, 13); },
       0,
       {}},
      {"unknown model, index 0",
       "Zorro",
       kReg3,
       kReg4,
       kReg5,
       [](VORNEBoxHandle* h) { return h->LedDiskStatusControl(h, 4, 0); },
       0,
       {}},
      {"all disks on", "Gorsa", kReg3, kReg4, kReg5,
       [](VORNEBoxHandle* h) { return h->LedDiskStatusAllControl(h, 4); }, 1,
       Then(kRebuild, {kImage | 0x1F})},
      {"all disks off", "Gorsa", kReg3, kReg4, kReg5,
       [](VORNEBoxHandle* h) { return h->LedDiskStatusAllControl(h, 3); }, 1,
       Then(kRebuild, {kImage & ~0x1Fu})},
      {"all disks state 2 refused",
       "Gorsa",
       kReg3,
       kReg4,
       kReg5,
       [](VORNEBoxHandle* h) { return h->LedDiskStatusAllControl(h, 2); },
       0,
       {},
       "Unsupport disk status led control"},
      {"fan 1", "Gorsa", kReg3, 0, kReg5, [](VORNEBoxHandle* h) { return h->FanControl(h, 1); }, 1,
       Then(kRebuild, {0x9805 | 0x420})},
      {"fan 3", "Gorsa", kReg3, kReg4, kReg5, [](VORNEBoxHandle* h) { return h->FanControl(h, 3); },
       1, Then(kRebuild, {0x9805 | 0x400})},
      {"fan 5", "Gorsa", kReg3, kReg4, kReg5, [](VORNEBoxHandle* h) { return h->FanControl(h, 5); },
       1, Then(kRebuild, {0x9805 | 0x20})},
      {"fan 7 clears both bits", "Gorsa", kReg3, kReg4, kReg5,
       [](VORNEBoxHandle* h) { return h->FanControl(h, 7); }, 1, Then(kRebuild, {0x9805})},
      {"fan 0 refused",
       "Gorsa",
       kReg3,
       kReg4,
       kReg5,
       [](VORNEBoxHandle* h) { return h->FanControl(h, 0); },
       0,
       {},
       "Unsupport fan control"},
      {"fan 10 refused",
       "Gorsa",
       kReg3,
       kReg4,
       kReg5,
       [](VORNEBoxHandle* h) { return h->FanControl(h, 10); },
       0,
       {},
       "Unsupport fan control"},
      {"powered off: no image, nothing written",
       "Gorsa",
       kReg3 | 0x2,
       kReg4,
       kReg5,
       [](VORNEBoxHandle* h) { return h->FanControl(h, 1); },
       0,
       {kSel3}},
      // Register 5 bit 4 says the button is disabled.
      {"3826 enable", "Fennick", kReg3, kReg4, kReg5,
       [](VORNEBoxHandle* h) { return h->PowerBtnDisableSet(h, 0); }, 1,
       Then({kSel5}, {kSel3, kSel4, kSel5, kImage & ~0x8000u})},
      {"3826 disable while disabled",
       "Fennick",
       kReg3,
       kReg4,
       kReg5,
       [](VORNEBoxHandle* h) { return h->PowerBtnDisableSet(h, 1); },
       1,
       {kSel5}},
      {"3826 disable 2 while disabled still writes", "Fennick", kReg3, kReg4, kReg5,
       [](VORNEBoxHandle* h) { return h->PowerBtnDisableSet(h, 2); }, 1,
       Then({kSel5}, {kSel3, kSel4, kSel5, kImage})},
      {"3826 disable", "Fennick", kReg3, kReg4, 0x0C,
       [](VORNEBoxHandle* h) { return h->PowerBtnDisableSet(h, 1); }, 1,
       Then({kSel5}, {kSel3, kSel4, kSel5, 0x1C25 | 0x8000})},
      {"buzzer mute pulse", "Ilmar", kReg3, kReg4, kReg5,
       [](VORNEBoxHandle* h) { return h->PsuBuzzerMute(h); }, 1,
       Then(kRebuild, {kImage & ~0x2000u, kImage | 0x2000, kImage & ~0x2000u})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestRoot root;
    Chip chip;
    chip.unique = c.model;
    chip.regs = {{3, c.reg3}, {4, c.reg4}, {5, c.reg5}};
    VORNEBoxHandle h;
    ASSERT_NO_FATAL_FAILURE(OpenChip(root, chip, &h));
    EXPECT_EQ(c.op(&h), c.rc);
    EXPECT_EQ(ChipWrites(root, 0), c.writes);
    if (c.log) {
      EXPECT_TRUE(Contains(root.SyslogLines(), c.log));
    }
    EXPECT_EQ(::semctl(h.Semid, 0, GETVAL), 1);
  }
}

TEST_F(EBox3xxx, FurtherChipsRebuildFromRegisterSix) {
  TestRoot root;
  Chip chip;
  chip.unique = "Kessa";
  chip.emid = "1";
  chip.regs = {{6, 0x8}, {3, 0x7C}, {4, 0}, {5, 0}};
  VORNEBoxHandle h;
  ASSERT_NO_FATAL_FAILURE(OpenChip(root, chip, &h));
  EXPECT_EQ(h.LedDiskStatusAllControl(&h, 3), 1);
  EXPECT_EQ(ChipWrites(root, 0), (Words{kSel6, kSel4, kSel5, 0x0}));
}

TEST_F(EBox3xxx, PowerPressComparesTheNormalisedRequest) {
  struct PowerCase {
    const char* what;
    uint32_t reg4;
    int on;
    int rc;
    Words writes;
  };
  const PowerCase cases[] = {
      {"on when on", 0x0, 1, 0, {kSel4}},
      {"2 when on: already on", 0x0, 2, 0, {kSel4}},
      {"off when on", 0x0, 0, 1, {kSel4, 0x40, 0x0}},
      {"on when off", 0x2, 1, 1, {kSel4, 0x40, 0x0}},
      {"-1 when off", 0x2, -1, 1, {kSel4, 0x40, 0x0}},
      {"off when off", 0x2, 0, 0, {kSel4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestRoot root;
    Chip chip;
    chip.regs = {{4, c.reg4}};
    VORNEBoxHandle h;
    ASSERT_NO_FATAL_FAILURE(OpenChip(root, chip, &h));
    EXPECT_EQ(h.PowerControl(&h, c.on), c.rc);
    EXPECT_EQ(ChipWrites(root, 0), c.writes);
  }
}

TEST_F(EBox3xxx, Queries) {
  struct QueryCase {
    const char* what;
    const char* model;
    std::vector<std::pair<int, uint32_t>> regs;
    std::function<int(VORNEBoxHandle*)> op;
    int rc;
  };
  const QueryCase cases[] = {
      {"power on",
       "Amsel",
       {{4, 0x0}},
       [](VORNEBoxHandle* h) { return h->IsPowerOn(h, nullptr); },
       1},
      {"power off",
       "Amsel",
       {{4, 0x2}},
       [](VORNEBoxHandle* h) { return h->IsPowerOn(h, nullptr); },
       0},
      {"power unreadable",
       "Amsel",
       {},
       [](VORNEBoxHandle* h) { return h->IsPowerOn(h, nullptr); },
       -1},
      {"single fan failed",
       "Amsel",
       {{4, 0x1}},
       [](VORNEBoxHandle* h) { return h->WhichFanErr(h, nullptr); },
       1},
      {"single fan, unit off",
       "Amsel",
       {{4, 0x3}},
       [](VORNEBoxHandle* h) { return h->WhichFanErr(h, nullptr); },
       0},
      {"single fan unreadable",
       "Amsel",
       {},
       [](VORNEBoxHandle* h) { return h->WhichFanErr(h, nullptr); },
       -1},
      // Fan 1's fault (sample bit 0) is fan 3 on Kessa.
      {"Kessa fan 1",
       "Kessa",
       {{6, 0x4}},
       [](VORNEBoxHandle* h) { return h->WhichFanErr(h, nullptr); },
       0x4},
      {"Halvet fan 1",
       "Halvet",
       {{6, 0x4}},
       [](VORNEBoxHandle* h) { return h->WhichFanErr(h, nullptr); },
       0x1},
      {"Ilmar fans 1 and 2",
       "Ilmar",
       {{6, 0xC}},
       [](VORNEBoxHandle* h) { return h->WhichFanErr(h, nullptr); },
       0x6},
      {"Morvel fan 3 on register 1",
       "Morvel",
       {{1, 0x10}},
       [](VORNEBoxHandle* h) { return h->WhichFanErr(h, nullptr); },
       0x4},
      {"Morvel unit off",
       "Morvel",
       {{1, 0x12}},
       [](VORNEBoxHandle* h) { return h->WhichFanErr(h, nullptr); },
       0},
      {"fan speed high",
       "Amsel",
       {{4, 0x8}},
       [](VORNEBoxHandle* h) { return h->FanSpeedGet(h); },
       4},
      {"fan speed low",
       "Amsel",
       {{4, 0x0}},
       [](VORNEBoxHandle* h) { return h->FanSpeedGet(h); },
       6},
      {"fan speed, fan failed",
       "Amsel",
       {{4, 0x9}},
       [](VORNEBoxHandle* h) { return h->FanSpeedGet(h); },
       1},
      {"fan speed, off",
       "Amsel",
       {{4, 0xA}},
       [](VORNEBoxHandle* h) { return h->FanSpeedGet(h); },
       1},
      {"two supplies",
       "Ilmar",
       {{4, 0x60}},
       [](VORNEBoxHandle* h) {
         uint32_t f = 9;
         const int rc = h->RedundantPowerStatGet(h, &f);
         return rc == 2 && f == 3 ? 2 : -9;
       },
       2},
      {"second supply only",
       "Ilmar",
       {{4, 0x40}},
       [](VORNEBoxHandle* h) {
         uint32_t f = 9;
         const int rc = h->RedundantPowerStatGet(h, &f);
         return rc == 1 && f == 2 ? 1 : -9;
       },
       1},
      {"button disabled",
       "Lunto",
       {{5, 0x10}},
       [](VORNEBoxHandle* h) { return h->IsPowerBtnDisabled(h); },
       1},
      {"switch mode",
       "Lunto",
       {{5, 0x20}},
       [](VORNEBoxHandle* h) { return h->SwitchModeGet(h); },
       1},
      {"switch mode unreadable",
       "Lunto",
       {},
       [](VORNEBoxHandle* h) { return h->SwitchModeGet(h); },
       -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestRoot root;
    Chip chip;
    chip.unique = c.model;
    chip.regs = c.regs;
    VORNEBoxHandle h;
    ASSERT_NO_FATAL_FAILURE(OpenChip(root, chip, &h));
    EXPECT_EQ(c.op(&h), c.rc);
    EXPECT_EQ(::semctl(h.Semid, 0, GETVAL), 1);
  }
}

TEST_F(EBox3xxx, ErrorProcessingAnswersWithoutTheChip) {
  TestRoot root;
  Chip chip;
  chip.unique = "Fennick";
  chip.info = {{"error_handle", "yes"}};
  chip.regs = {{3, kReg3}, {4, kReg4}, {5, kReg5}};
  VORNEBoxHandle h;
  ASSERT_NO_FATAL_FAILURE(OpenChip(root, chip, &h));
  uint32_t flags = 7;
  EXPECT_EQ(h.IsPowerOn(&h, nullptr), 1);
  EXPECT_EQ(h.PowerControl(&h, 0), 1);
  EXPECT_EQ(VORNEBox3xxxRedundantPowerStatGet(&h, &flags), 255);
  EXPECT_EQ(flags, 0u);
  EXPECT_EQ(h.WhichFanErr(&h, nullptr), 0);
  EXPECT_EQ(h.FanSpeedGet(&h), 6);
  EXPECT_EQ(h.FanControl(&h, 1), 1);
  EXPECT_EQ(h.PowerBtnDisableSet(&h, 0), 1);
  EXPECT_EQ(h.IsPowerBtnDisabled(&h), 0);
  EXPECT_EQ(h.SwitchModeGet(&h), -2);
  EXPECT_EQ(VLIBCErrGet(), 0x2A00);
  EXPECT_TRUE(ChipWrites(root, 0).empty());
}

TEST_F(EBox3xxx, AFailedWriteEndsTheBuzzerPulse) {
  TestRoot root;
  EBoxSupport(root, 1);
  Chip chip;
  chip.unique = "Ilmar";
  chip.regs = {{3, kReg3}, {4, kReg4}, {5, kReg5}};
  AddChip(root, chip);
  vxm::test::SetChipState(root, 0, "fail_write_after", "4");
  VORNEBoxHandle h;
  ASSERT_EQ(VORNEBoxHandleGet(HostDir(0).c_str(), &h, 0), 1);
  EXPECT_EQ(h.PsuBuzzerMute(&h), 0);
  EXPECT_EQ(ChipWrites(root, 0), Then(kRebuild, {kImage & ~0x2000u}));
  EXPECT_TRUE(Contains(root.SyslogLines(), "Write GPIO fail"));
  EXPECT_EQ(::semctl(h.Semid, 0, GETVAL), 1);
}

TEST_F(EBox3xxx, WaitFailureStopsBeforeTheChip) {
  TestRoot root;
  Chip chip;
  chip.regs = {{3, kReg3}, {4, kReg4}, {5, kReg5}};
  VORNEBoxHandle h;
  ASSERT_NO_FATAL_FAILURE(OpenChip(root, chip, &h));
  ::semctl(h.Semid, 0, IPC_RMID);  // the lock went away under the handle
  EXPECT_EQ(h.FanControl(&h, 1), 0);
  EXPECT_TRUE(Contains(root.SyslogLines(), "Wait fail"));
  EXPECT_TRUE(ChipWrites(root, 0).empty());
}

}  // namespace
