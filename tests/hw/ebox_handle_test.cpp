#include <gtest/gtest.h>
#include <sys/ipc.h>
#include <sys/sem.h>

#include <cstring>
#include <string>

#include "hw/ebox_fixture.h"
#include "hw/hw.h"
#include "platform/sys.h"
#include "support/ebox.h"
#include "support/root.h"
#include "vlibc/errstate.h"

namespace {

using vxm::test::AddChip;
using vxm::test::Chip;
using vxm::test::Contains;
using vxm::test::EBoxSupport;
using vxm::test::HostDir;
using vxm::test::OpenChip;
using vxm::test::TestRoot;

template <typename F>
bool Is(F slot, F op) {
  return slot == op;
}

struct SlotCase {
  const char* deviceId;
  const char* emid;
  const char* unique;
  bool filled;  // VORNEBoxHandleGet's answer
  // Expected slot functions (null: empty slot).
  decltype(VORNEBoxHandle::ReadGpio) readGpio;
  decltype(VORNEBoxHandle::WhichFanErr) whichFanErr;
  decltype(VORNEBoxHandle::PowerControl) powerControl;
  decltype(VORNEBoxHandle::RedundantPowerStatGet) redundantPower;
  decltype(VORNEBoxHandle::PsuBuzzerMute) buzzer;
  decltype(VORNEBoxHandle::PowerBtnDisableSet) powerBtn;
  decltype(VORNEBoxHandle::SwitchModeGet) switchMode;
  decltype(VORNEBoxHandle::DeepSleepLedCtl) deepSleep;
  decltype(VORNEBoxHandle::LedDiskLight) diskLight;
  decltype(VORNEBoxHandle::FanCountGet) fanCount;
  const char* name;  // UniqueGet, when the slot is set
  int disks;         // MaxDiskGet, when the slot is set
};

TEST(EBoxHandle, SlotsFollowFamilyEmidAndModel) {
  const SlotCase cases[] = {
      {"0x3726", "0", "Amsel", true, VORNEBox3xxxReadGpio, VORNEBox3xxxSingleFanErrGet,
       VORNEBox3xxxPowerControl, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
       VORNEBoxFanCountGet, "Vornimax-Amsel", 4},
      {"0x3826", "0", "Fennick", true, VORNEBox3xxxReadGpio, VORNEBox3xxxWhichFanErr,
       VORNEBox3xxxPowerControl, nullptr, nullptr, VORNEBox3826PowerBtnDisableSet,
       VORNEBox3826SwitchModeGet, nullptr, nullptr, VORNEBoxFanCountGet, "Vornimax-Fennick", 5},
      {"0x3726", "0", "Ilmar", true, VORNEBox3xxxReadGpio, VORNEBox3xxxWhichFanErr,
       VORNEBox3xxxPowerControl, VORNEBox3xxxRedundantPowerStatGet, VORNEBox3xxxPsuBuzzerMute,
       nullptr, nullptr, nullptr, nullptr, VORNEBoxFanCountGet, "Vornimax-Ilmar", 3},
      // A further chip of a unit that has them: the chip's own operations only.
      {"0x3726", "1", "Ilmar", true, VORNEBox3xxxReadGpio, nullptr, nullptr, nullptr, nullptr,
       nullptr, nullptr, nullptr, nullptr, nullptr, "Vornimax-Ilmar", 3},
      // A further chip of a model without them: nothing.
      {"0x3726", "1", "Amsel", true, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
       nullptr, nullptr, nullptr, nullptr, 0},
      // A code outside the table on a first chip: every 3xxx first-chip slot.
      {"0x3726", "0", "Zorro", true, VORNEBox3xxxReadGpio, VORNEBox3xxxSingleFanErrGet,
       VORNEBox3xxxPowerControl, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
       VORNEBoxFanCountGet, "Unknown", -1},
      // The 3xxx test comes first.
      {"0x3826-9705", "0", "Amsel", true, VORNEBox3xxxReadGpio, VORNEBox3xxxSingleFanErrGet,
       VORNEBox3xxxPowerControl, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
       VORNEBoxFanCountGet, "Vornimax-Amsel", 4},
      // A 9705 code on a 3xxx chip is no model of its family.
      {"0x3726", "0", "Nissa", true, VORNEBox3xxxReadGpio, VORNEBox3xxxSingleFanErrGet,
       VORNEBox3xxxPowerControl, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
       VORNEBoxFanCountGet, "Unknown", -1},
      {"0x9705", "0", "Pelko", true, VORNEBox9705ReadGpio, VORNEBox9705WhichFanErr,
       VORNEBox9705PowerControl, VORNEBox9705RedundantPowerStatGet, VORNEBox9705PsuBuzzerMute,
       VORNEBox9705PowerBtnDisableSet, VORNEBox9705SwitchModeGet, VORNEBox9705DeepSleepLedCtl,
       VORNEBox9705LedDiskLight, VORNEBoxFanCountGet, "Vornimax-Pelko", 3},
      {"0x9705", "0", "Nissa", true, VORNEBox9705ReadGpio, VORNEBox9705WhichFanErr,
       VORNEBox9705PowerControl, nullptr, nullptr, VORNEBox9705PowerBtnDisableSet,
       VORNEBox9705SwitchModeGet, VORNEBox9705DeepSleepLedCtl, VORNEBox9705LedDiskLight,
       VORNEBoxFanCountGet, "Vornimax-Nissa", 4},
      {"0x9705", "2", "Tivra", true, VORNEBox9705ReadGpio, nullptr, nullptr, nullptr, nullptr,
       nullptr, nullptr, nullptr, VORNEBox9705LedDiskLight, nullptr, "Vornimax-Tivra", 3},
      {"0x9705", "1", "Nissa", true, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
       nullptr, nullptr, nullptr, nullptr, 0},
      {"0x1234", "0", "Amsel", false, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
       nullptr, nullptr, nullptr, nullptr, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.deviceId) + " EMID " + c.emid + " " + c.unique);
    TestRoot root;
    EBoxSupport(root, 1);
    Chip chip;
    chip.host = 3;
    chip.deviceId = c.deviceId;
    chip.emid = c.emid;
    chip.unique = c.unique;
    AddChip(root, chip);
    VORNEBoxHandle h;
    ASSERT_EQ(VORNEBoxHandleGet(HostDir(3).c_str(), &h, 3), c.filled ? 1 : 0);
    if (!c.filled) continue;
    EXPECT_STREQ(h.szGpioPath, "/sys/class/scsi_host/host3/vorn_pm_gpio");
    EXPECT_STREQ(h.szInfoPath, "/sys/class/scsi_host/host3/vorn_pm_info");
    EXPECT_EQ(h.unit, 3);
    EXPECT_GE(h.Semid, 0);
    EXPECT_EQ(h.next, nullptr);
    EXPECT_EQ(h.GpioValueHook, nullptr);
    EXPECT_EQ(h.IsSupportPowerBtnDisable, nullptr);
    EXPECT_TRUE(Is(h.ReadGpio, c.readGpio));
    EXPECT_TRUE(Is(h.WhichFanErr, c.whichFanErr));
    EXPECT_TRUE(Is(h.PowerControl, c.powerControl));
    EXPECT_TRUE(Is(h.RedundantPowerStatGet, c.redundantPower));
    EXPECT_TRUE(Is(h.PsuBuzzerMute, c.buzzer));
    EXPECT_TRUE(Is(h.PowerBtnDisableSet, c.powerBtn));
    EXPECT_TRUE(Is(h.SwitchModeGet, c.switchMode));
    EXPECT_TRUE(Is(h.DeepSleepLedCtl, c.deepSleep));
    EXPECT_TRUE(Is(h.LedDiskLight, c.diskLight));
    EXPECT_TRUE(Is(h.FanCountGet, c.fanCount));
    EXPECT_EQ(h.Wait == nullptr, c.readGpio == nullptr);
    if (c.readGpio) {
      EXPECT_STREQ(h.UniqueGet(&h), c.name);
      EXPECT_EQ(h.MaxDiskGet(&h), c.disks);
    }
  }
}

TEST(EBoxHandle, ModelTableCounts) {
  struct Row {
    const char* family;
    const char* code;
    int disks, fans;
  };
  const Row rows[] = {
      {"3xxx", "Amsel", 4, 1},   {"3xxx", "Brenna", 4, 1}, {"3xxx", "Calvo", 5, 1},
      {"3xxx", "Fennick", 5, 2}, {"3xxx", "Gorsa", 5, 1},  {"3xxx", "Halvet", 3, 4},
      {"3xxx", "Ilmar", 3, 4},   {"3xxx", "Kessa", 3, 4},  {"3xxx", "Lunto", 2, 1},
      {"3xxx", "Morvel", 4, 3},  {"9705", "Nissa", 4, 3},  {"9705", "Ostra", 3, 4},
      {"9705", "Pelko", 3, 4},   {"9705", "Quista", 3, 3}, {"9705", "Sundal", 3, 3},
      {"9705", "Tivra", 3, 2},   {"9705", "Umbel", 5, 2},  {"9705", "Velko", 4, 3},
      {"9705", "Wenna", 3, 2},   {"9705", "Yarrin", 3, 2}, {"9705", "Amsel", -1, -1},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.code);
    TestRoot root;
    Chip chip;
    chip.family = r.family;
    chip.unique = r.code;
    VORNEBoxHandle h;
    ASSERT_NO_FATAL_FAILURE(OpenChip(root, chip, &h));
    EXPECT_EQ(VORNEBoxMaxDiskGet(&h), r.disks);
    EXPECT_EQ(VORNEBoxFanCountGet(&h), r.fans);
  }
}

TEST(EBoxHandle, NotPresentLeavesTheHandleAlone) {
  struct Case {
    const char* what;
    int support;       // BIOS answer
    bool listed;       // vorn_device_list key present
    const char* list;  // its value
  };
  const Case cases[] = {
      {"empty device list", 1, true, ""},
      {"no device list", 1, false, ""},
      {"BIOS answers 3", 3, true, "/dev/sda"},
      {"BIOS answers 0", 0, true, "/dev/sda"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestRoot root;
    EBoxSupport(root, c.support);
    root.WriteKeyValues(HostDir(2) + "vorn_pm_info",
                        c.listed ? vxm::test::KeyValues{{"deviceid", "0x3726"},
                                                        {"EMID", "0"},
                                                        {"Unique", "Amsel"},
                                                        {"vorn_device_list", c.list}}
                                 : vxm::test::KeyValues{
                                       {"deviceid", "0x3726"}, {"EMID", "0"}, {"Unique", "Amsel"}});
    VORNEBoxHandle h;
    std::memset(&h, 0xAB, sizeof h);
    EXPECT_FALSE(VORNEBoxIsPresent(HostDir(2).c_str()));
    EXPECT_EQ(VORNEBoxHandleGet(HostDir(2).c_str(), &h, 2), 0);
    EXPECT_EQ(static_cast<unsigned char>(h.szGpioPath[0]), 0xAB);
  }
}

TEST(EBoxHandle, LockIsKeyedByUnitNumber) {
  TestRoot root;
  Chip chip;
  chip.host = 5;
  VORNEBoxHandle h;
  ASSERT_NO_FATAL_FAILURE(OpenChip(root, chip, &h));
  EXPECT_EQ(h.Semid, ::semget(vxm::sys::semKey(0x1095372B), 1, 0));
  EXPECT_EQ(::semctl(h.Semid, 0, GETVAL), 1);
  // Unlike the boot lock, any user's tool may take a chip's.
  struct semid_ds ds {};
  ASSERT_EQ(::semctl(h.Semid, 0, IPC_STAT, &ds), 0);
  EXPECT_EQ(ds.sem_perm.mode & 0777, 0666u);
  ASSERT_EQ(VORNEBox3xxxWait(&h), 1);
  EXPECT_EQ(::semctl(h.Semid, 0, GETVAL), 0);
  // A second handle on the same chip shares the lock.
  VORNEBoxHandle other;
  ASSERT_EQ(VORNEBoxHandleGet(HostDir(5).c_str(), &other, 5), 1);
  EXPECT_EQ(other.Semid, h.Semid);
  EXPECT_EQ(::semctl(h.Semid, 0, GETVAL), 0);
  ASSERT_EQ(VORNEBox3xxxSignal(&h), 1);
  EXPECT_EQ(::semctl(h.Semid, 0, GETVAL), 1);
  // A handle that has no lock yet gets it on first use.
  other.Semid = -1;
  EXPECT_EQ(VORNEBox3xxxWait(&other), 1);
  EXPECT_EQ(other.Semid, h.Semid);
  EXPECT_EQ(VORNEBox3xxxSignal(&other), 1);
}

TEST(EBoxHandle, ErrorProcessingValues) {
  struct Case {
    const char* value;  // nullptr: no error_handle line
    int rc, inError;
    bool logged;
  };
  const Case cases[] = {
      {"no", 1, 0, false},        {"none", 1, 0, false}, {"yes", 1, 1, false},
      {"yesterday", 1, 1, false}, {"1", 0, 0, true},     {nullptr, 0, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(missing)");
    TestRoot root;
    EBoxSupport(root, 1);
    Chip chip;
    if (c.value) chip.info = {{"error_handle", c.value}};
    AddChip(root, chip);
    if (!c.value) {
      // AddChip puts error_handle=no in; write the file without it.
      root.WriteKeyValues(HostDir(0) + "vorn_pm_info", {{"deviceid", "0x3726"},
                                                        {"EMID", "0"},
                                                        {"Unique", "Amsel"},
                                                        {"vorn_device_list", "/dev/sda"}});
    }
    VORNEBoxHandle h;
    ASSERT_EQ(VORNEBoxHandleGet(HostDir(0).c_str(), &h, 0), 1);
    int inError = 7;
    EXPECT_EQ(VORNEBoxHostInfoErrorProcessGet(&h, &inError), c.rc);
    EXPECT_EQ(inError, c.inError);
    EXPECT_EQ(Contains(root.SyslogLines(), "value of [error_handle] is [1]. Not right"), c.logged);
    // A chip whose state cannot be read does nothing at all.
    if (!c.rc) {
      EXPECT_EQ(VORNEBox3xxxLedRaidReadyControl(&h, 1), 0);
      EXPECT_EQ(VORNEBox3xxxIsPowerOn(&h, nullptr), -1);
      EXPECT_TRUE(vxm::test::ChipWrites(root, 0).empty());
    }
  }
}

TEST(EBoxHandle, AttributeReaders) {
  TestRoot root;
  Chip chip;
  chip.host = 7;
  chip.info = {{"sata_host", "2"}, {"port_no", "1"}};
  VORNEBoxHandle h;
  ASSERT_NO_FATAL_FAILURE(OpenChip(root, chip, &h));
  char buf[512];
  struct Case {
    int (*reader)(VORNEBoxHandle*, char*, int);
    int least;
    const char* value;
  };
  const Case cases[] = {
      {VORNEBoxDeviceIdGet, 32, "0x3726"},
      {VORNEBoxVendorIdGet, 1, "0x1095"},
      {VORNEBoxHostInfoDeviceEmidGet, 32, "0"},
      {VORNEBoxHostInfoDeviceUniqueGet, 32, "Amsel"},
      {VORNEBoxDeviceListGet, 512, "/dev/sda,/dev/sdb"},
      {VORNEBoxSataHostGet, 32, "2"},
      {VORNEBoxPortNoGet, 32, "1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(c.reader(&h, buf, c.least - 1), 0);
    EXPECT_EQ(c.reader(nullptr, buf, c.least), 0);
    EXPECT_EQ(c.reader(&h, nullptr, c.least), 0);
    ASSERT_EQ(c.reader(&h, buf, c.least < 8 ? 8 : c.least), 1);
    EXPECT_STREQ(buf, c.value);
  }
  EXPECT_EQ(VORNEBoxHasDeviceList(&h), 1);
  root.WriteKeyValues(HostDir(7) + "vorn_pm_info", {{"deviceid", "0x3726"}});
  EXPECT_EQ(VORNEBoxHostInfoDeviceEmidGet(&h, buf, 32), 0);
  EXPECT_EQ(VORNEBoxHostInfoDeviceUniqueGet(&h, buf, 32), 0);
  EXPECT_TRUE(Contains(root.SyslogLines(), "Failed to get EMID of host 7"));
  EXPECT_TRUE(Contains(root.SyslogLines(), "Failed to get Unique of host 7"));
  EXPECT_EQ(VORNEBoxHasDeviceList(&h), 0);
  EXPECT_STREQ(VORNEBox3xxxUniqueGet(&h), "Unknown");
  EXPECT_STREQ(VORNEBox9705UniqueGet(&h), "Unknown");
  EXPECT_EQ(VLIBCErrGet(), 0x2A00);
}

TEST(EBoxHandle, FreeFollowsTheChain) {
  auto* a = static_cast<VORNEBoxHandle*>(std::calloc(1, sizeof(VORNEBoxHandle)));
  a->next = static_cast<VORNEBoxHandle*>(std::calloc(1, sizeof(VORNEBoxHandle)));
  a->next->next = static_cast<VORNEBoxHandle*>(std::calloc(1, sizeof(VORNEBoxHandle)));
  // The sanitizer tree reports a leak if any of the three stays.
  EXPECT_EQ(VORNEBoxHandleFree(a), nullptr);
  EXPECT_EQ(VORNEBoxHandleFree(nullptr), nullptr);
}

TEST(EBoxHandle, RegisterZeroIsRefused) {
  TestRoot root;
  VORNEBoxHandle h;
  ASSERT_NO_FATAL_FAILURE(OpenChip(root, Chip{}, &h));
  uint32_t v = 0;
  EXPECT_EQ(VORNEBoxGpioInfoGet(0, &h, &v, 1), 0);
  EXPECT_EQ(VORNEBox3xxxReadGpio(&h, 0, &v), 0);
  EXPECT_EQ(VLIBCErrGet(), 0x0D00);
  EXPECT_TRUE(vxm::test::ChipWrites(root, 0).empty());
}

}  // namespace
