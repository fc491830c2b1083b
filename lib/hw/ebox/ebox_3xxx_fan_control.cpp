// 3xxx setters: under the chip's lock the output image is rebuilt from the
// inputs, the operation's bits are changed and the image is written whole.
#include <chrono>

#include "hw/ebox/ebox_internal.h"
#include "platform/clock.h"

namespace {

using namespace vxm::ebox;

constexpr const char* kSrcRaid = "ebox/ebox_3xxx_led_raid_ready_control";
constexpr const char* kSrcDisk = "ebox/ebox_3xxx_led_disk_status_control";
constexpr const char* kSrcDiskAll = "ebox/ebox_3xxx_led_disk_status_all_control";
constexpr const char* kSrcFan = "ebox/ebox_3xxx_fan_control";
constexpr const char* kSrcBuzzer = "ebox/ebox_3xxx_psu_buzzer_mute";
constexpr const char* kSrcPowerBtn = "ebox/ebox_3826_power_btn_disable_set";

// The pulse is 10 microseconds; the clock counts whole milliseconds.
constexpr std::chrono::milliseconds kPulse{1};

// Steps under the lock: image, change, write.
int ChangeImage(VORNEBoxHandle* h, uint32_t bits, uint32_t mask, const char* src, Report report) {
  ChipLock held(h, src, report);
  if (!held.Take(__LINE__)) return 0;
  uint32_t image = 0;
  if (!VORNEBox3xxxAllInputInfoGet(h, &image)) {
    if (report == Report::kErrState) VLIBCErrSet(VLIBC_ERR_CHILD, src);
    return 0;
  }
  image = bits | (image & ~mask);
  return VORNEBoxGpioInfoSet(0, h, image, 0);
}

// A known argument changes the image; any other is refused before the lock.
int Apply(VORNEBoxHandle* h, bool known, uint32_t bits, uint32_t mask, const char* src,
          const char* refusal) {
  if (!known) {
    VXM_LOG_AT(src, "%s", refusal);
    return 0;
  }
  return ChangeImage(h, bits, mask, src, Report::kSyslog);
}

int Setter(VORNEBoxHandle* h, bool known, uint32_t bits, uint32_t mask, const char* src,
           const char* refusal) {
  if (!h) return 0;
  if (auto rc = CheckFirst(h, 0, 1)) return *rc;
  return Apply(h, known, bits, mask, src, refusal);
}

}  // namespace

int VORNEBox3xxxLedRaidReadyControl(VORNEBoxHandle* h, int mode) {
  const uint32_t bits = mode == 1 ? 0x0800 : mode == 2 ? 0x1000 : 0;
  return Setter(h, mode >= 0 && mode <= 2, bits, 0x1800, kSrcRaid,
                "Unsupport raid ready led control");
}

int VORNEBox3xxxLedDiskStatusControl(VORNEBoxHandle* h, int state, unsigned index) {
  if (!h) return 0;
  if (auto rc = CheckFirst(h, 0, 1)) return *rc;
  if (!h->MaxDiskGet) {
    VXM_LOG_AT(kSrcDisk, "MaxDiskGet is not implemented");
    return 0;
  }
  // An unknown model (-1) has no disk LEDs: its index would land on the
  // power button or the buzzer bits of the image.
  const int n = h->MaxDiskGet(h);
  if (n <= 0 || index >= static_cast<unsigned>(n)) return 0;
  const unsigned shift = index & 0xFF;
  const uint32_t bit = shift < 32 ? 1u << shift : 0;
  return Apply(h, state == 3 || state == 4, state == 4 ? bit : 0, bit, kSrcDisk,
               "Unsupport disk status led control");
}

int VORNEBox3xxxLedDiskStatusAllControl(VORNEBoxHandle* h, int state) {
  return Setter(h, state == 3 || state == 4, state == 4 ? 0x1F : 0, 0x1F, kSrcDiskAll,
                "Unsupport disk status led control");
}

int VORNEBox3xxxFanControl(VORNEBoxHandle* h, int level) {
  uint32_t bits = 0;
  if (level == 1)
    bits = 0x420;
  else if (level >= 2 && level <= 4)
    bits = 0x400;
  else if (level == 5)
    bits = 0x020;
  return Setter(h, level >= 1 && level <= 9, bits, 0x420, kSrcFan, "Unsupport fan control");
}

int VORNEBox3xxxPsuBuzzerMute(VORNEBoxHandle* h) {
  if (!h) return 0;
  if (auto rc = CheckFirst(h, 0, 1)) return *rc;
  ChipLock held(h, kSrcBuzzer, Report::kSyslog);
  if (!held.Take(__LINE__)) return 0;
  uint32_t image = 0;
  if (!VORNEBox3xxxAllInputInfoGet(h, &image)) return 0;
  const uint32_t pulse[] = {image & ~0x2000u, image | 0x2000u, image & ~0x2000u};
  for (size_t i = 0; i < 3; ++i) {
    if (i) vxm::clock::Sleep(kPulse);
    if (!VORNEBoxGpioInfoSet(0, h, pulse[i], 0)) return 0;
  }
  return 1;
}

int VORNEBox3826PowerBtnDisableSet(VORNEBoxHandle* h, int disable) {
  if (!h) {
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, kSrcPowerBtn);
    return 0;
  }
  switch (ErrorCheck(h)) {
    case Check::kFailed:
      VLIBCErrSet(VLIBC_ERR_CHILD, kSrcPowerBtn);
      return 0;
    case Check::kInError:
      return 1;
    case Check::kGo:
      break;
  }
  if (!h->IsPowerBtnDisabled) {
    VLIBCErrSet(VLIBC_ERR_NO_SLOT, kSrcPowerBtn);
    return 0;
  }
  const int current = h->IsPowerBtnDisabled(h);
  if (current == -1) return 0;
  if (current == disable) return 1;
  return ChangeImage(h, disable ? 0x8000 : 0, 0x8000, kSrcPowerBtn, Report::kErrState);
}
