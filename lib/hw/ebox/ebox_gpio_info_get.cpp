// GPIO access shared by both chip families: one word to the gpio file, one
// register read or write with or without the chip's lock.
#include "hw/ebox/ebox_internal.h"
#include "platform/sys.h"

namespace {
constexpr const char* kSrcGet = "ebox/ebox_gpio_info_get";
constexpr const char* kSrcSet = "ebox/ebox_gpio_info_set";
}  // namespace

using namespace vxm::ebox;

int VORNEBoxGpioWrite(VORNEBoxHandle* h, uint32_t value) {
  if (!h) return 0;
  return vxm::sys::gpioWrite(h->szGpioPath, value) > 0 ? 1 : 0;
}

int VORNEBoxGpioInfoGet(int reg, VORNEBoxHandle* h, uint32_t* value, int lock) {
  if (!h || !value || reg == 0) return 0;
  if (!lock) return !h->ReadGpio || h->ReadGpio(h, reg, value) ? 1 : 0;
  ChipLock held(h, kSrcGet, Report::kSyslog);
  if (!held.Take(__LINE__)) return 0;
  return !h->ReadGpio || h->ReadGpio(h, reg, value) ? 1 : 0;
}

int VORNEBoxGpioInfoSet(int, VORNEBoxHandle* h, uint32_t value, int lock) {
  if (!h) return 0;
  ChipLock held(h, kSrcSet, Report::kSyslog);
  if (lock && !held.Take(__LINE__)) return 0;
  if (h->WriteGpio && !h->WriteGpio(h, value)) {
    VXM_LOG_AT(kSrcSet, "Write GPIO fail");
    return 0;
  }
  return 1;
}
