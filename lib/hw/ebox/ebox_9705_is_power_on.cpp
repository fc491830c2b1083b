// 9705 queries; each register read takes the chip's lock.
#include "hw/ebox/ebox_9705_internal.h"

namespace {

using namespace vxm::ebox;

constexpr const char* kSrcPower = "ebox/ebox_9705_is_power_on";
constexpr const char* kSrcPsu = "ebox/ebox_9705_redandant_power_stat_get";
constexpr const char* kSrcFanErr = "ebox/ebox_9705_which_fan_err";
constexpr const char* kSrcFanSpeed = "ebox/ebox_9705_fanspeed_get";
constexpr const char* kSrcPowerBtn = "ebox/ebox_9705_is_powerbtn_disabled";
constexpr const char* kSrcSwitch = "ebox/ebox_9705_switch_mode_get";

constexpr int kStatusRegister = 18;
constexpr int kSwitchRegister = 19;

// One bit of a register, or -1 with 0x2A00.
int RegisterBit(VORNEBoxHandle* h, int reg, unsigned bit, const char* src, int line) {
  uint32_t v = 0;
  if (!VORNEBoxGpioInfoGet(reg, h, &v, 1)) {
    VLIBCErrSetEx(VLIBC_ERR_CHILD, src, line);
    return -1;
  }
  return static_cast<int>((v >> bit) & 1);
}

}  // namespace

int VORNEBox9705IsPowerOn(VORNEBoxHandle* h, uint32_t*) {
  if (!h) {
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, kSrcPower);
    return -1;
  }
  int result = -1;
  for (int pass = 0; pass < 3; ++pass) {
    switch (ErrorCheck(h)) {
      case Check::kFailed:
        VLIBCErrSet(VLIBC_ERR_CHILD, kSrcPower);
        return result;
      case Check::kInError:
        return 1;
      case Check::kGo:
        break;
    }
    result = RegisterBit(h, kStatusRegister, 5, kSrcPower, __LINE__);
  }
  return result;
}

int VORNEBox9705RedundantPowerStatGet(VORNEBoxHandle* h, uint32_t* flags) {
  if (h && !flags) {
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, kSrcPsu);
    return -1;
  }
  if (auto rc = Run9705Preamble(h, {-1, 255, VLIBC_ERR_CHILD}, kSrcPsu, __LINE__)) return *rc;
  *flags = 0;
  if (!h->IsPowerOn) {
    VLIBCErrSet(VLIBC_ERR_NO_SLOT, kSrcPsu);
    return -1;
  }
  // A unit that is off reports no supplies.
  if (int on = h->IsPowerOn(h, nullptr); on <= 0) return on;
  uint32_t v = 0;
  if (!VORNEBoxGpioInfoGet(kStatusRegister, h, &v, 1)) return -1;
  *flags = ((v >> 6) & 1) | ((v >> 7) & 1) << 1;
  return static_cast<int>((*flags & 1) + (*flags >> 1));
}

int VORNEBox9705WhichFanErr(VORNEBoxHandle* h, uint32_t*) {
  if (auto rc = Run9705Preamble(h, {-1, 0, VLIBC_ERR_CHILD}, kSrcFanErr, __LINE__)) return *rc;
  if (!h->IsPowerOn) {
    VLIBCErrSet(VLIBC_ERR_NO_SLOT, kSrcFanErr);
    return -1;
  }
  if (h->IsPowerOn(h, nullptr) < 1) return 0;
  if (!h->FanCountGet) {
    VLIBCErrSet(VLIBC_ERR_NO_SLOT, kSrcFanErr);
    return -1;
  }
  const int n = h->FanCountGet(h);
  if (n < 1) return n;
  uint32_t v = 0;
  if (!VORNEBoxGpioInfoGet(kStatusRegister, h, &v, 1)) {
    VLIBCErrSet(VLIBC_ERR_CHILD, kSrcFanErr);
    return -1;
  }
  return static_cast<int>(v & (n >= 31 ? 0x7FFFFFFFu : (1u << n) - 1));
}

int VORNEBox9705FanSpeedGet(VORNEBoxHandle* h) {
  if (auto rc = Run9705Preamble(h, {1, 6, 0}, kSrcFanSpeed, __LINE__)) return *rc;
  if (!h->IsPowerOn) {
    VLIBCErrSet(VLIBC_ERR_NO_SLOT, kSrcFanSpeed);
    return 1;
  }
  if (h->IsPowerOn(h, nullptr) < 1) return 1;
  if (!h->WhichFanErr) {
    VLIBCErrSet(VLIBC_ERR_NO_SLOT, kSrcFanSpeed);
    return 1;
  }
  // A failed fan, or no answer about the fans: full speed is what counts.
  if (h->WhichFanErr(h, nullptr) != 0) return 1;
  uint32_t v = 0;
  if (!VORNEBoxGpioInfoGet(k9705ControlRegister, h, &v, 1)) return 1;
  constexpr int kLevel[] = {6, 5, 4, 1};
  return kLevel[v & 3];
}

int VORNEBox9705IsPowerBtnDisabled(VORNEBoxHandle* h) {
  if (auto rc = Run9705Preamble(h, {-1, 0, VLIBC_ERR_CHILD}, kSrcPowerBtn, __LINE__)) return *rc;
  return RegisterBit(h, k9705ControlRegister, 5, kSrcPowerBtn, __LINE__);
}

int VORNEBox9705SwitchModeGet(VORNEBoxHandle* h) {
  if (auto rc = Run9705Preamble(h, {-1, -2, VLIBC_ERR_CHILD}, kSrcSwitch, __LINE__)) return *rc;
  return RegisterBit(h, kSwitchRegister, 0, kSrcSwitch, __LINE__);
}
