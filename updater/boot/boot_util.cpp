// Helpers shared by the boot-device code.

#include "updater/boot/boot_util.h"

#include <sys/stat.h>

#include "platform/clock.h"
#include "platform/sys.h"
#include "updater/boot_device.h"

namespace {

void RealSleep(unsigned seconds) { vxm::clock::SleepSeconds(seconds); }
UPDTSleepFn gSleep = RealSleep;

}  // namespace

void UPDTSetBootSleep(UPDTSleepFn fn) { gSleep = fn ? fn : RealSleep; }

namespace updt::boot {

bool Exists(const std::string& path) {
  struct stat st;
  return vxm::sys::stat(path.c_str(), &st) == 0;
}

void BootPartitionPause() { gSleep(kBootPartitionPauseSeconds); }

}  // namespace updt::boot
