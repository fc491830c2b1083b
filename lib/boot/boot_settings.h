// Settings of the update that the boot-device code reads; the update
// driver sets them at start. With them, the names of the patch directory
// that the boot code and the updater share.
#pragma once

#include <string>

// -g: the update is part of a group update.
extern int gblGroupUpdate;
// The absolute patch directory, set when the update starts.
extern char gszPatchDir[256];

namespace vxm::boot {

// The flash backup folder in the patch directory.
inline constexpr const char* kBackupFolder = "b@ckup";

// A file of the patch directory.
std::string PatchPath(const std::string& name);

}  // namespace vxm::boot
