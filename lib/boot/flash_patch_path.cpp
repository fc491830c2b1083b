#include "boot/flash_internal.h"
#include "updater/updater_globals.h"

namespace vxm::boot {

std::string PatchPath(const std::string& name) { return std::string(gszPatchDir) + "/" + name; }

}  // namespace vxm::boot
