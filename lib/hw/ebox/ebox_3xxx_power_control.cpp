// 3xxx power: the power button line pressed and released, and the
// redundant supplies' flags.
#include <chrono>

#include "hw/ebox/ebox_internal.h"
#include "platform/clock.h"

namespace {
constexpr const char* kSrcPower = "ebox/ebox_3xxx_power_control";
constexpr const char* kSrcPsu = "ebox/ebox_3xxx_redandant_power_stat_get";
}  // namespace

using namespace vxm::ebox;

int VORNEBox3xxxPowerControl(VORNEBoxHandle* h, int on) {
  if (!h) return 0;
  if (auto rc = CheckFirst(h, 0, 1)) return *rc;
  if (!h->IsPowerOn) {
    VXM_LOG_AT(kSrcPower, "IsPowerOn is not implemented");
    return 0;
  }
  // Any non-zero request means on: a press toggles the power, so a request
  // that only looks different from the state would switch the unit off.
  const int wanted = on ? 1 : 0;
  const int current = h->IsPowerOn(h, nullptr);
  if (current == -1 || current == wanted) return 0;
  ChipLock held(h, kSrcPower, Report::kSyslog);
  if (!held.Take(__LINE__)) return 0;
  if (!VORNEBoxGpioInfoSet(0, h, 0x40, 0)) return 0;
  if (wanted)
    vxm::clock::Sleep(std::chrono::milliseconds(5));
  else
    vxm::clock::SleepSeconds(7);
  return VORNEBoxGpioInfoSet(0, h, 0, 0);
}

int VORNEBox3xxxRedundantPowerStatGet(VORNEBoxHandle* h, uint32_t* flags) {
  if (flags) *flags = 0;
  if (!h || !flags) return -1;
  if (auto rc = CheckFirst(h, -1, 255)) return *rc;
  uint32_t r4 = 0;
  if (!VORNEBoxGpioInfoGet(4, h, &r4, 1)) return -1;
  if (!h->IsPowerOn) {
    VXM_LOG_AT(kSrcPsu, "IsPowerOn is not implemented");
    return -1;
  }
  if (h->IsPowerOn(h, &r4) == -1) return -1;
  *flags = ((r4 >> 5) & 1) | ((r4 >> 6) & 1) << 1;
  return static_cast<int>((*flags & 1) + (*flags >> 1));
}
