// 9705 power: the power button line of the control register pressed and
// released; every other bit of the register is 0 while it is held.
#include <chrono>

#include "hw/ebox/ebox_9705_internal.h"
#include "platform/clock.h"

namespace {
constexpr const char* kSrc = "ebox/ebox_9705_power_control";
}  // namespace

using namespace vxm::ebox;

int VORNEBox9705PowerControl(VORNEBoxHandle* h, int on) {
  if (auto rc = Run9705Preamble(h, {0, 1, VLIBC_ERR_CHILD}, kSrc, __LINE__)) return *rc;
  if (!h->IsPowerOn) {
    VLIBCErrSet(VLIBC_ERR_NO_SLOT, kSrc);
    return 0;
  }
  // A press toggles the power: compare the state with the request as on or
  // off, not with the number the caller passed.
  const int wanted = on ? 1 : 0;
  const int current = h->IsPowerOn(h, nullptr);
  if (current == -1) {
    VLIBCErrSet(VLIBC_ERR_CHILD, kSrc);
    return 0;
  }
  if (current == wanted) return 0;
  const auto sel = Select9705(h, k9705ControlRegister, kSrc, __LINE__);
  if (!sel) return 0;
  ChipLock held(h, kSrc, Report::kErrState);
  if (!held.Take(__LINE__)) return 0;
  if (!VORNEBoxGpioInfoSet(0, h, *sel | 0x10, 0)) {
    VLIBCErrSet(VLIBC_ERR_CHILD, kSrc);
    return 0;
  }
  if (wanted)
    vxm::clock::Sleep(std::chrono::milliseconds(5));
  else
    vxm::clock::SleepSeconds(7);
  if (!VORNEBoxGpioInfoSet(0, h, *sel, 0)) {
    VLIBCErrSet(VLIBC_ERR_CHILD, kSrc);
    return 0;
  }
  return 1;
}
