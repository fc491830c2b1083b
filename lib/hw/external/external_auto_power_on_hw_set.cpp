#include <fcntl.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <ctime>

#include "hw/external/external_internal.h"
#include "hw/hw.h"
#include "platform/io.h"
#include "platform/sys.h"
#include "vlibc/errstate.h"

namespace {

constexpr const char* kSrc = "external/external_auto_power_on_hw_set";

// Seconds to add to local time for UTC, daylight-saving time included when
// it is in force now.
long UtcOffset() {
  ::tzset();
  long offset = ::timezone;
  const time_t now = ::time(nullptr);
  struct tm local {};
  if (::localtime_r(&now, &local) && local.tm_isdst > 0) {
    struct tm standard = local;
    standard.tm_isdst = 0;
    const time_t asStandard = ::mktime(&standard);
    if (asStandard != static_cast<time_t>(-1)) offset -= static_cast<long>(asStandard - now);
  }
  return offset;
}

// Weekday bits 0 to 6 moved by one day either way, 6 wrapping to 0.
uint8_t MoveDays(uint8_t mask, int move) {
  uint8_t out = 0;
  for (int day = 0; day < 7; ++day)
    if (mask & (1u << day)) out |= static_cast<uint8_t>(1u << ((day + move + 7) % 7));
  return out;
}

VORNAutoPowerOnEntry ToUtc(const VORNAutoPowerOnEntry& e, long offset) {
  const int m = e.minute + static_cast<int>(offset % 3600 / 60);
  const int carry = m < 0 ? -1 : (m > 59 ? 1 : 0);
  const int h = static_cast<int>(offset / 3600) + e.hour + carry + 24;
  VORNAutoPowerOnEntry out{};
  out.minute = static_cast<uint8_t>((m + 60) % 60);
  out.hour = static_cast<uint8_t>(h % 24);
  out.weekday = MoveDays(e.weekday, h / 24 - 1);
  return out;
}

}  // namespace

int VORNExternalAutoPowerOnHWSet(const VORNAutoPowerOnInfo* schedule) {
  if (!schedule) {
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, kSrc);
    return -1;
  }
  vxm::UniqueFd fd(vxm::sys::open(vxm::bios::kDevice, O_RDWR | O_CLOEXEC));
  if (!fd) return -1;
  VORNAutoPowerOnInfo sent = *schedule;
  if (schedule->enabled != 0) {
    sent = VORNAutoPowerOnInfo{};
    sent.enabled = schedule->enabled;
    // Never more entries than the record holds.
    const int count = std::clamp(schedule->count, 0, vxm::bios::kScheduleEntries);
    const long offset = UtcOffset();
    for (int i = 0; i < count; ++i) sent.entries[i] = ToUtc(schedule->entries[i], offset);
    sent.count = count;
  }
  if (vxm::sys::ioctl(fd.get(), vxm::bios::kSetAutoPowerOn, &sent) < 0) return -1;
  VORNExternalHWExternalControl(
      schedule->enabled ? vxm::hw::kPowerOnEnabled : vxm::hw::kPowerOnDisabled, 0, nullptr, 3);
  return 0;
}
