// Shared by the boot lock's sources: the semaphore key, the kernel files of
// a removable boot device and the mount points.
#pragma once

namespace vxm::boot {

inline constexpr int kBootSemKey = 0x09335808;
inline constexpr const char* kDynModuleFile = "/proc/sys/kernel/vorn_dyn_module";
inline constexpr const char* kInstallFlagFile = "/proc/sys/kernel/vorn_install_flag";
inline constexpr const char* kBootMountPoint = "/tmp/bootmnt";
inline constexpr const char* kEfiMountPoint = "/boot/efi";

// Writes "1" or "0" to the install reference count; false on failure,
// logged under the source name with the word "inc" or "dec".
bool WriteInstallFlag(const char* byte, const char* word, const char* source);

}  // namespace vxm::boot
