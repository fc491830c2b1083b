// The update's settings that the boot code shares with the update driver,
// and the join of a name to the patch folder.
#include "boot/boot_settings.h"

int gblGroupUpdate = 0;
char gszPatchDir[256] = "";

namespace vxm::boot {

std::string PatchPath(const std::string& name) { return std::string(gszPatchDir) + "/" + name; }

}  // namespace vxm::boot
