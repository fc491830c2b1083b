#include "updater/boot/boot_util.h"

#include <sys/stat.h>

#include "platform/sys.h"

namespace updt::boot {

std::string PatchDirPath(const char* name) { return Join(vxm::sys::getcwd(), name); }

bool Exists(const std::string& path) {
  struct stat st;
  return vxm::sys::stat(path.c_str(), &st) == 0;
}

}  // namespace updt::boot
