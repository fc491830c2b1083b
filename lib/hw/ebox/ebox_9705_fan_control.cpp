// 9705 setters: under the chip's lock the register is read, the
// operation's bits are changed and the register is written back.
#include <chrono>

#include "hw/ebox/ebox_9705_internal.h"
#include "platform/clock.h"

namespace {

using namespace vxm::ebox;

constexpr const char* kSrcDisk = "ebox/ebox_9705_led_disk_status_control";
constexpr const char* kSrcDiskAll = "ebox/ebox_9705_led_disk_status_all_control";
constexpr const char* kSrcLight = "ebox/ebox_9705_led_disk_light";
constexpr const char* kSrcDeepSleep = "ebox/ebox_9705_deep_sleep_led_ctl";
constexpr const char* kSrcRaid = "ebox/ebox_9705_led_raid_ready_control";
constexpr const char* kSrcFan = "ebox/ebox_9705_fan_control";
constexpr const char* kSrcPowerBtn = "ebox/ebox_9705_power_btn_disable_set";
constexpr const char* kSrcBuzzer = "ebox/ebox_9705_psu_buzzer_mute";

// The power button line, released by every change of the control register.
constexpr uint32_t kPowerLine = 0x10;
// The pulse is 10 microseconds; the clock counts whole milliseconds.
constexpr std::chrono::milliseconds kPulse{1};

struct Change {
  int reg;
  bool known;  // the argument is one the operation defines
  uint32_t bits;
  uint32_t mask;
};

// Read, change, write under the lock (the select already checked).
int WriteChange(VORNEBoxHandle* h, uint32_t sel, const Change& c, const char* src) {
  ChipLock held(h, src, Report::kErrState);
  if (!held.Take(__LINE__)) return 0;
  uint32_t v = 0;
  if (!VORNEBoxGpioInfoGet(c.reg, h, &v, 0)) {
    VLIBCErrSet(VLIBC_ERR_CHILD, src);
    return 0;
  }
  // Only data bits go back: the rest of the word is select and strobes.
  uint32_t word = sel | c.bits | (v & k9705Data & ~c.mask);
  if (c.reg == k9705ControlRegister) word &= ~kPowerLine;
  if (!VORNEBoxGpioInfoSet(0, h, word, 0)) {
    VLIBCErrSet(VLIBC_ERR_CHILD, src);
    return 0;
  }
  return 1;
}

int Setter(VORNEBoxHandle* h, const Preamble& p, const Change& c, const char* src) {
  if (auto rc = Run9705Preamble(h, p, src, __LINE__)) return *rc;
  const auto sel = Select9705(h, c.reg, src, __LINE__);
  if (!sel) return 0;
  if (!c.known) {
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, src);
    return 0;
  }
  return WriteChange(h, *sel, c, src);
}

constexpr Preamble kSetter{0, 1, VLIBC_ERR_CHILD};

}  // namespace

int VORNEBox9705LedDiskStatusControl(VORNEBoxHandle* h, int state, unsigned index) {
  if (!h || index > 4) {
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, kSrcDisk);
    return 0;
  }
  const uint32_t bit = 1u << index;
  return Setter(h, {0, 1, VLIBC_ERR_NO_SLOT},
                {k9705LedRegister, state == 3 || state == 4, state == 4 ? bit : 0, bit}, kSrcDisk);
}

int VORNEBox9705LedDiskStatusAllControl(VORNEBoxHandle* h, int state) {
  return Setter(h, {0, 1, 0},
                {k9705LedRegister, state == 3 || state == 4, state == 4 ? 0x1Fu : 0, 0x1F},
                kSrcDiskAll);
}

int VORNEBox9705LedDiskLight(VORNEBoxHandle* h, int on) {
  return Setter(h, {0, 0, VLIBC_ERR_CHILD}, {k9705LedRegister, true, on ? 0 : 0x40u, 0x40},
                kSrcLight);
}

int VORNEBox9705DeepSleepLedCtl(VORNEBoxHandle* h, int on) {
  return Setter(h, {0, 0, VLIBC_ERR_CHILD}, {k9705LedRegister, true, on ? 0x80u : 0, 0x80},
                kSrcDeepSleep);
}

int VORNEBox9705LedRaidReadyControl(VORNEBoxHandle* h, int mode) {
  const uint32_t bits = mode == 1 ? 0x4 : mode == 2 ? 0x8 : mode == 5 ? 0xC : 0;
  return Setter(h, kSetter,
                {k9705ControlRegister, mode == 0 || mode == 1 || mode == 2 || mode == 5, bits, 0xC},
                kSrcRaid);
}

int VORNEBox9705FanControl(VORNEBoxHandle* h, int level) {
  uint32_t bits = 0;
  if (level == 1)
    bits = 0x3;
  else if (level >= 2 && level <= 4)
    bits = 0x2;
  else if (level == 5)
    bits = 0x1;
  return Setter(h, kSetter, {k9705ControlRegister, level >= 1 && level <= 9, bits, 0x3}, kSrcFan);
}

int VORNEBox9705PowerBtnDisableSet(VORNEBoxHandle* h, int disable) {
  if (auto rc = Run9705Preamble(h, kSetter, kSrcPowerBtn, __LINE__)) return *rc;
  const auto sel = Select9705(h, k9705ControlRegister, kSrcPowerBtn, __LINE__);
  if (!sel) return 0;
  // Shifted into place, any other value would reach the strobe and select
  // lines.
  if (disable != 0 && disable != 1) {
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, kSrcPowerBtn);
    return 0;
  }
  if (!h->IsPowerBtnDisabled) {
    VLIBCErrSet(VLIBC_ERR_NO_SLOT, kSrcPowerBtn);
    return 0;
  }
  const int current = h->IsPowerBtnDisabled(h);
  if (current == -1) {
    VLIBCErrSet(VLIBC_ERR_CHILD, kSrcPowerBtn);
    return 0;
  }
  if (current == disable) return 1;
  return WriteChange(h, *sel,
                     {k9705ControlRegister, true, static_cast<uint32_t>(disable) << 5, 0x20},
                     kSrcPowerBtn);
}

int VORNEBox9705PsuBuzzerMute(VORNEBoxHandle* h) {
  if (auto rc = Run9705Preamble(h, kSetter, kSrcBuzzer, __LINE__)) return *rc;
  const auto sel = Select9705(h, k9705LedRegister, kSrcBuzzer, __LINE__);
  if (!sel) return 0;
  ChipLock held(h, kSrcBuzzer, Report::kErrState);
  if (!held.Take(__LINE__)) return 0;
  uint32_t v = 0;
  if (!VORNEBoxGpioInfoGet(k9705LedRegister, h, &v, 0)) {
    VLIBCErrSet(VLIBC_ERR_CHILD, kSrcBuzzer);
    return 0;
  }
  const uint32_t rest = v & k9705Data & ~0x20u;
  const uint32_t words[] = {*sel | rest, *sel | rest | 0x20, *sel | rest};
  for (size_t i = 0; i < 3; ++i) {
    if (i) vxm::clock::Sleep(kPulse);
    if (!VORNEBoxGpioInfoSet(0, h, words[i], 0)) {
      VLIBCErrSet(VLIBC_ERR_CHILD, kSrcBuzzer);
      return 0;
    }
  }
  return 1;
}
