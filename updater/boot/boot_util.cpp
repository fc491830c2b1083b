// Helpers shared by the boot-device code.

#include "updater/boot/boot_util.h"

#include <sys/stat.h>

#include "platform/sys.h"

namespace updt::boot {

bool Exists(const std::string& path) {
  struct stat st;
  return vxm::sys::stat(path.c_str(), &st) == 0;
}

}  // namespace updt::boot
