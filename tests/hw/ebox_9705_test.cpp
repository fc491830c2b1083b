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
using vxm::test::ChipRegister;
using vxm::test::ChipWrites;
using vxm::test::EBoxSupport;
using vxm::test::HostDir;
using vxm::test::OpenChip;
using vxm::test::TestRoot;
using Words = std::vector<uint32_t>;

// A register read: strobes idle, read strobe, idle again.
Words Read(uint32_t sel) { return {sel | 0x300, sel | 0x100, sel | 0x300}; }
// A register write: the word, the write strobe, idle.
Words Write(uint32_t word) { return {word | 0x300, (word | 0x300) & ~0x100u, word | 0x300}; }
Words Cat(std::initializer_list<Words> parts) {
  Words out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

constexpr uint32_t kSel17 = 0x0400, kSel18 = 0x0800, kSel20 = 0x1000;
// Disk 0's LED and the disk LEDs switched off; register 20: fan level 1,
// RAID-ready bit 2, the power line and the button disabled.
constexpr uint32_t kReg17 = 0x41, kReg20 = 0x35;

class EBox9705 : public ::testing::Test {
 protected:
  void SetUp() override { vxm::clock::SetScale(0); }
  void TearDown() override { vxm::clock::SetScale(1); }

  // A chip on host 4 with registers 17, 18 (on), 19, 20 and its handle.
  void Make(const char* model, std::vector<std::pair<int, uint32_t>> regs = {},
            const char* errorHandle = "no") {
    EBoxSupport(root_, 1);
    Chip chip;
    chip.host = 4;
    chip.family = "9705";
    chip.unique = model;
    chip.info = {{"error_handle", errorHandle}};
    chip.regs = regs.empty() ? std::vector<std::pair<int, uint32_t>>{{17, kReg17},
                                                                     {18, 0x20},
                                                                     {19, 0x0},
                                                                     {20, kReg20}}
                             : regs;
    AddChip(root_, chip);
    ASSERT_EQ(VORNEBoxHandleGet(HostDir(4).c_str(), &h_, 4), 1);
  }

  TestRoot root_;
  VORNEBoxHandle h_;
};

TEST_F(EBox9705, RegisterSelects) {
  const std::pair<int, uint32_t> cases[] = {
      {16, 0}, {20, 0x1000}, {30, 0x3800}, {15, 255}, {31, 255}};
  for (const auto& [reg, sel] : cases) EXPECT_EQ(VORNEBox9705GpioAddrGet(nullptr, reg), sel) << reg;
}

struct SetterCase {
  const char* what;
  const char* model;
  std::function<int(VORNEBoxHandle*)> op;
  int rc;
  Words writes;
  int reg;         // register to look at afterwards, 0 for none
  uint32_t value;  // what the chip holds there
  int code = 0;    // error state expected on refusal
};

TEST_F(EBox9705, SettersReadChangeAndWriteTheirRegister) {
  const SetterCase cases[] = {
      {"disk 2 on", "Nissa", [](VORNEBoxHandle* h) { return h->LedDiskStatusControl(h, 4, 2); }, 1,
       Cat({Read(kSel17), Write(kSel17 | 0x45)}), 17, 0x45},
      {"disk 0 off", "Nissa", [](VORNEBoxHandle* h) { return h->LedDiskStatusControl(h, 3, 0); }, 1,
       Cat({Read(kSel17), Write(kSel17 | 0x40)}), 17, 0x40},
      {"disk 5 refused whatever the count",
       "Umbel",
       [](VORNEBoxHandle* h) { return h->LedDiskStatusControl(h, 4, 5); },
       0,
       {},
       17,
       kReg17,
       0x0D00},
      {"disk state 6 refused",
       "Nissa",
       [](VORNEBoxHandle* h) { return h->LedDiskStatusControl(h, 6, 1); },
       0,
       {},
       17,
       kReg17,
       0x0D00},
      {"all disks on", "Nissa", [](VORNEBoxHandle* h) { return h->LedDiskStatusAllControl(h, 4); },
       1, Cat({Read(kSel17), Write(kSel17 | 0x5F)}), 17, 0x5F},
      {"disk LEDs back on", "Nissa", [](VORNEBoxHandle* h) { return h->LedDiskLight(h, 1); }, 1,
       Cat({Read(kSel17), Write(kSel17 | 0x01)}), 17, 0x01},
      {"deep-sleep LED on", "Nissa", [](VORNEBoxHandle* h) { return h->DeepSleepLedCtl(h, 1); }, 1,
       Cat({Read(kSel17), Write(kSel17 | 0xC1)}), 17, 0xC1},
      // Register 20 changes release the power line (bit 4).
      {"RAID ready 5 sets both bits", "Nissa",
       [](VORNEBoxHandle* h) { return h->LedRaidReadyControl(h, 5); }, 1,
       Cat({Read(kSel20), Write(kSel20 | 0x2D)}), 20, 0x2D},
      {"RAID ready 3 refused",
       "Nissa",
       [](VORNEBoxHandle* h) { return h->LedRaidReadyControl(h, 3); },
       0,
       {},
       20,
       kReg20,
       0x0D00},
      {"fan 3", "Nissa", [](VORNEBoxHandle* h) { return h->FanControl(h, 3); }, 1,
       Cat({Read(kSel20), Write(kSel20 | 0x26)}), 20, 0x26},
      {"fan 9", "Nissa", [](VORNEBoxHandle* h) { return h->FanControl(h, 9); }, 1,
       Cat({Read(kSel20), Write(kSel20 | 0x24)}), 20, 0x24},
      {"fan 0 refused",
       "Nissa",
       [](VORNEBoxHandle* h) { return h->FanControl(h, 0); },
       0,
       {},
       20,
       kReg20,
       0x0D00},
      {"enable the button", "Nissa", [](VORNEBoxHandle* h) { return h->PowerBtnDisableSet(h, 0); },
       1, Cat({Read(kSel20), Read(kSel20), Write(kSel20 | 0x05)}), 20, 0x05},
      {"disable while disabled", "Nissa",
       [](VORNEBoxHandle* h) { return h->PowerBtnDisableSet(h, 1); }, 1, Read(kSel20), 20, kReg20},
      // Shifted by 5, 2 lands on bit 6 and 0x40 on the read strobe.
      {"button value 2 refused",
       "Nissa",
       [](VORNEBoxHandle* h) { return h->PowerBtnDisableSet(h, 2); },
       0,
       {},
       20,
       kReg20,
       0x0D00},
      {"button value 0x10 refused",
       "Nissa",
       [](VORNEBoxHandle* h) { return h->PowerBtnDisableSet(h, 0x10); },
       0,
       {},
       20,
       kReg20,
       0x0D00},
      {"buzzer mute pulse", "Pelko", [](VORNEBoxHandle* h) { return h->PsuBuzzerMute(h); }, 1,
       Cat({Read(kSel17), Write(kSel17 | 0x41), Write(kSel17 | 0x61), Write(kSel17 | 0x41)}), 17,
       0x41},
      // Velko reads bits 0 and 1 of register 20 swapped and writes bits 2
      // and 3 swapped: the chip's 0x01 reads as 0x02; mode 2 goes out as bit 2.
      {"Velko RAID ready 2", "Velko",
       [](VORNEBoxHandle* h) { return h->LedRaidReadyControl(h, 2); }, 1,
       Cat({Read(kSel20), Write(kSel20 | 0x06)}), 20, 0x06},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestRoot root;
    Chip chip;
    chip.host = 4;
    chip.family = "9705";
    chip.unique = c.model;
    const uint32_t reg20 = std::string(c.model) == "Velko" ? 0x01 : kReg20;
    chip.regs = {{17, kReg17}, {18, 0x20}, {20, reg20}};
    VORNEBoxHandle h;
    ASSERT_NO_FATAL_FAILURE(OpenChip(root, chip, &h));
    EXPECT_EQ(c.op(&h), c.rc);
    EXPECT_EQ(ChipWrites(root, 4), c.writes);
    if (c.reg) {
      EXPECT_EQ(ChipRegister(root, 4, c.reg), c.reg == 20 && !c.rc ? reg20 : c.value);
    }
    if (c.code) {
      EXPECT_EQ(VLIBCErrGet(), c.code);
    }
    EXPECT_EQ(::semctl(h.Semid, 0, GETVAL), 1);
  }
}

TEST_F(EBox9705, ReadSwapsControlBitsOnSomeModels) {
  const std::pair<const char*, uint32_t> cases[] = {
      {"Velko", 0x02}, {"Ostra", 0x02}, {"Pelko", 0x02}, {"Nissa", 0x01}};
  for (const auto& [model, stored] : cases) {
    SCOPED_TRACE(model);
    TestRoot root;
    Chip chip;
    chip.family = "9705";
    chip.unique = model;
    chip.regs = {{20, 0x01}, {17, 0x01}};
    VORNEBoxHandle h;
    ASSERT_NO_FATAL_FAILURE(OpenChip(root, chip, &h));
    uint32_t v = 0;
    ASSERT_EQ(h.ReadGpio(&h, 20, &v), 1);
    EXPECT_EQ(v, stored);
    ASSERT_EQ(h.ReadGpio(&h, 17, &v), 1);
    EXPECT_EQ(v, 0x01u);
    EXPECT_EQ(ChipWrites(root, 0), Cat({Read(kSel20), Read(kSel17)}));
  }
}

TEST_F(EBox9705, VelkoWriteSwapsTheRaidBits) {
  Make("Velko");
  ASSERT_EQ(h_.WriteGpio(&h_, 0x1008), 1);
  EXPECT_EQ(ChipWrites(root_, 4), (Words{0x1304, 0x1204, 0x1304}));
}

TEST_F(EBox9705, UnknownRegisterReadsNothing) {
  Make("Nissa");
  uint32_t v = 0;
  EXPECT_EQ(h_.ReadGpio(&h_, 31, &v), 0);
  EXPECT_EQ(VLIBCErrGet(), 0x2A00);
  EXPECT_TRUE(ChipWrites(root_, 4).empty());
}

TEST_F(EBox9705, PowerPress) {
  struct Case {
    const char* what;
    uint32_t reg18;
    int on, rc;
    bool pressed;
  };
  const Case cases[] = {
      {"off when on", 0x20, 0, 1, true},   {"on when off", 0x00, 1, 1, true},
      {"on when on", 0x20, 1, 0, false},   {"2 when on", 0x20, 2, 0, false},
      {"off when off", 0x00, 0, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestRoot root;
    Chip chip;
    chip.family = "9705";
    chip.unique = "Nissa";
    chip.regs = {{18, c.reg18}, {20, kReg20}};
    VORNEBoxHandle h;
    ASSERT_NO_FATAL_FAILURE(OpenChip(root, chip, &h));
    EXPECT_EQ(h.PowerControl(&h, c.on), c.rc);
    const Words state = Cat({Read(kSel18), Read(kSel18), Read(kSel18)});
    EXPECT_EQ(ChipWrites(root, 0),
              c.pressed ? Cat({state, Write(kSel20 | 0x10), Write(kSel20)}) : state);
    // After a press every bit of register 20 is 0 until the next change.
    EXPECT_EQ(ChipRegister(root, 0, 20), c.pressed ? 0u : kReg20);
  }
}

TEST_F(EBox9705, Queries) {
  struct Case {
    const char* what;
    const char* model;
    uint32_t reg18, reg19, reg20;
    std::function<int(VORNEBoxHandle*)> op;
    int rc;
  };
  auto supplies = [](VORNEBoxHandle* h) {
    uint32_t f = 9;
    const int rc = h->RedundantPowerStatGet(h, &f);
    return rc * 16 + static_cast<int>(f);
  };
  const Case cases[] = {
      {"on", "Nissa", 0x20, 0, 0, [](VORNEBoxHandle* h) { return h->IsPowerOn(h, nullptr); }, 1},
      {"off", "Nissa", 0x00, 0, 0, [](VORNEBoxHandle* h) { return h->IsPowerOn(h, nullptr); }, 0},
      {"two supplies", "Pelko", 0xE0, 0, 0, supplies, 2 * 16 + 3},
      {"second supply", "Sundal", 0xA0, 0, 0, supplies, 1 * 16 + 2},
      {"supplies of a unit that is off", "Pelko", 0xC0, 0, 0, supplies, 0},
      {"fans 1 and 3 of 3", "Nissa", 0x2D, 0, 0,
       [](VORNEBoxHandle* h) { return h->WhichFanErr(h, nullptr); }, 0x5},
      {"fans of a unit that is off", "Nissa", 0x0D, 0, 0,
       [](VORNEBoxHandle* h) { return h->WhichFanErr(h, nullptr); }, 0},
      {"speed level 0", "Nissa", 0x20, 0, 0x00, [](VORNEBoxHandle* h) { return h->FanSpeedGet(h); },
       6},
      {"speed level 1", "Nissa", 0x20, 0, 0x01, [](VORNEBoxHandle* h) { return h->FanSpeedGet(h); },
       5},
      {"speed level 2", "Nissa", 0x20, 0, 0x02, [](VORNEBoxHandle* h) { return h->FanSpeedGet(h); },
       4},
      {"speed level 3", "Nissa", 0x20, 0, 0x03, [](VORNEBoxHandle* h) { return h->FanSpeedGet(h); },
       1},
      {"speed with a failed fan", "Nissa", 0x21, 0, 0x00,
       [](VORNEBoxHandle* h) { return h->FanSpeedGet(h); }, 1},
      {"button disabled", "Nissa", 0x20, 0, 0x20,
       [](VORNEBoxHandle* h) { return h->IsPowerBtnDisabled(h); }, 1},
      {"switch mode", "Nissa", 0x20, 0x1, 0, [](VORNEBoxHandle* h) { return h->SwitchModeGet(h); },
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestRoot root;
    Chip chip;
    chip.family = "9705";
    chip.unique = c.model;
    chip.regs = {{18, c.reg18}, {19, c.reg19}, {20, c.reg20}};
    VORNEBoxHandle h;
    ASSERT_NO_FATAL_FAILURE(OpenChip(root, chip, &h));
    EXPECT_EQ(c.op(&h), c.rc);
    EXPECT_EQ(::semctl(h.Semid, 0, GETVAL), 1);
  }
}

TEST_F(EBox9705, ErrorProcessing) {
  Make("Pelko", {}, "yes");
  uint32_t flags = 0;
  EXPECT_EQ(h_.IsPowerOn(&h_, nullptr), 1);
  EXPECT_EQ(h_.RedundantPowerStatGet(&h_, &flags), 255);
  EXPECT_EQ(h_.WhichFanErr(&h_, nullptr), 0);
  EXPECT_EQ(h_.FanSpeedGet(&h_), 6);
  EXPECT_EQ(h_.IsPowerBtnDisabled(&h_), 0);
  EXPECT_EQ(h_.SwitchModeGet(&h_), -2);
  EXPECT_EQ(h_.PowerControl(&h_, 0), 1);
  EXPECT_EQ(h_.PowerBtnDisableSet(&h_, 0), 1);
  EXPECT_EQ(h_.LedRaidReadyControl(&h_, 1), 1);
  EXPECT_EQ(h_.FanControl(&h_, 1), 1);
  EXPECT_EQ(h_.PsuBuzzerMute(&h_), 1);
  EXPECT_EQ(h_.LedDiskStatusControl(&h_, 4, 0), 1);
  EXPECT_EQ(h_.LedDiskStatusAllControl(&h_, 4), 1);
  EXPECT_EQ(h_.LedDiskLight(&h_, 1), 0);
  EXPECT_EQ(h_.DeepSleepLedCtl(&h_, 1), 0);
  EXPECT_TRUE(ChipWrites(root_, 4).empty());
}

TEST_F(EBox9705, AFailedStrobeFailsTheWrite) {
  Make("Nissa");
  // The read (3 words) and the first word of the write land.
  vxm::test::SetChipState(root_, 4, "fail_write_after", "4");
  EXPECT_EQ(h_.FanControl(&h_, 1), 0);
  EXPECT_EQ(VLIBCErrGet(), 0x2A00);
  EXPECT_EQ(ChipWrites(root_, 4), Cat({Read(kSel20), {kSel20 | 0x27 | 0x300}}));
  EXPECT_EQ(::semctl(h_.Semid, 0, GETVAL), 1);
}

}  // namespace
