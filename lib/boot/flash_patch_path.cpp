#include "boot/flash_internal.h"
#include "boot/boot_settings.h"

namespace vxm::boot {

std::string PatchPath(const std::string& name) { return std::string(gszPatchDir) + "/" + name; }

}  // namespace vxm::boot
