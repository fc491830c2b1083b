// 3xxx queries: fan faults sampled three times, fan speed, and the 3826
// chip's power-button and switch-mode inputs.
#include <chrono>
#include <vector>

#include "hw/ebox/ebox_internal.h"
#include "platform/clock.h"

namespace {

using namespace vxm::ebox;

constexpr const char* kSrcFanErr = "ebox/ebox_3xxx_which_fan_err";
constexpr const char* kSrcFanSpeed = "ebox/ebox_3xxx_fanspeed_get";
constexpr const char* kSrcPowerBtn = "ebox/ebox_3826_is_powerbtn_disabled";
constexpr const char* kSrcSwitch = "ebox/ebox_3826_switch_mode_get";
constexpr std::chrono::milliseconds kSamplePause{100};

// Register 5 bit of a 3826 query, -1 on failure.
int Register5Bit(VORNEBoxHandle* h, unsigned bit, int inErrorValue, const char* src) {
  if (!h) {
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, src);
    return -1;
  }
  switch (ErrorCheck(h)) {
    case Check::kFailed:
      VLIBCErrSet(VLIBC_ERR_CHILD, src);
      return -1;
    case Check::kInError:
      if (inErrorValue < 0) VLIBCErrSet(VLIBC_ERR_CHILD, src);
      return inErrorValue;
    case Check::kGo:
      break;
  }
  uint32_t r5 = 0;
  if (!VORNEBoxGpioInfoGet(5, h, &r5, 1)) {
    VLIBCErrSet(VLIBC_ERR_CHILD, src);
    return -1;
  }
  return static_cast<int>((r5 >> bit) & 1);
}

}  // namespace

int VORNEBox3xxxSingleFanErrGet(VORNEBoxHandle* h, uint32_t* input) {
  if (!h) return -1;
  if (auto rc = CheckFirst(h, -1, 0)) return *rc;
  for (int attempt = 0; attempt < 3; ++attempt) {
    uint32_t value = 0;
    if (input)
      value = *input;
    else if (!VORNEBoxGpioInfoGet(4, h, &value, 1))
      return attempt == 0 ? -1 : 0;
    // Fault bit set while the unit is on.
    if ((value & 3) == 1) return 1;
    vxm::clock::Sleep(kSamplePause);
  }
  return 0;
}

int VORNEBox3xxxWhichFanErr(VORNEBoxHandle* h, uint32_t*) {
  if (!h) return -1;
  if (auto rc = CheckFirst(h, -1, 0)) return *rc;
  if (!h->FanCountGet) return -1;
  const int n = h->FanCountGet(h);
  if (n < 1) return n;
  std::vector<int> good(static_cast<size_t>(n)), bad(static_cast<size_t>(n));
  if (!h->UniqueGet) return -1;
  const char* name = h->UniqueGet(h);
  const int reg =
      (std::strcmp(name, "Vornimax-Kessa") == 0 || std::strcmp(name, "Vornimax-Ilmar") == 0 ||
       std::strcmp(name, "Vornimax-Halvet") == 0)
          ? 6
          : 1;
  while (good[0] + bad[0] < 3) {
    uint32_t sample = 0;
    if (!VORNEBoxGpioInfoGet(reg, h, &sample, 1)) return -1;
    if (!h->IsPowerOn) {
      VXM_LOG_AT(kSrcFanErr, "IsPowerOn is not implemented");
      return -1;
    }
    if (h->IsPowerOn(h, &sample) != 1) return 0;
    sample >>= 2;
    for (int i = 0; i < n && i < 32; ++i)
      ++(((sample >> i) & 1) ? bad : good)[static_cast<size_t>(i)];
    vxm::clock::Sleep(kSamplePause);
  }
  int mask = 0;
  for (int i = 0; i < n && i < 31; ++i)
    if (bad[static_cast<size_t>(i)]) mask |= 1 << i;
  // These units number their fans 1 and 3 the other way round.
  if (LeadingPart(name, "Vornimax-Ilmar") || LeadingPart(name, "Vornimax-Kessa"))
    mask = (mask & ~0x5) | (mask & 1) << 2 | (mask >> 2 & 1);
  return mask;
}

int VORNEBox3xxxFanSpeedGet(VORNEBoxHandle* h) {
  if (!h) return 1;
  if (auto rc = CheckFirst(h, 1, 6)) return *rc;
  uint32_t r4 = 0;
  if (!VORNEBoxGpioInfoGet(4, h, &r4, 1)) return 1;
  if (!h->IsPowerOn) {
    VXM_LOG_AT(kSrcFanSpeed, "IsPowerOn is not implemented");
    return 1;
  }
  const int p = h->IsPowerOn(h, &r4);
  if (p == -1) return 1;
  if (p != 0 && !(r4 & 1)) return r4 & 0x8 ? 4 : 6;
  return 1;
}

int VORNEBox3826IsPowerBtnDisabled(VORNEBoxHandle* h) {
  return Register5Bit(h, 4, 0, kSrcPowerBtn);
}

int VORNEBox3826SwitchModeGet(VORNEBoxHandle* h) { return Register5Bit(h, 5, -2, kSrcSwitch); }
