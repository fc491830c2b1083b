// Whether the platform drives expansion units: the BIOS device answers.
#include <cstdint>
#include <mutex>
#include <string>

#include "hw/hw.h"
#include "platform/bios.h"
#include "platform/io.h"
#include "platform/root.h"
#include "platform/sys.h"

int VORNEBoxIsSupported(void) {
  // Only a yes is kept; it belongs to the machine it was asked on.
  static std::mutex lock;
  static std::string supportedOn;
  static bool supported = false;
  std::lock_guard<std::mutex> held(lock);
  if (supported && supportedOn == vxm::MachineRoot()) return 1;
  vxm::UniqueFd fd(VORNBiosOpen());
  if (!fd) return 0;
  uint32_t value = 0;
  if (vxm::sys::ioctl(fd.get(), vxm::bios::kEBoxSupport, &value) != 0) return 0;
  if (value == 0 || value == 3) return 0;
  supported = true;
  supportedOn = vxm::MachineRoot();
  return 1;
}
