#include "boot/boot_settings.h"

int gblGroupUpdate = 0;
char gszPatchDir[256] = "";

namespace vxm::boot {

std::string PatchPath(const std::string& name) { return std::string(gszPatchDir) + "/" + name; }

}  // namespace vxm::boot
