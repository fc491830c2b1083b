// Mounting of the boot partitions and the EFI partition: the boot lock is
// taken before the mount and given back at the unmount.
#include <sys/mount.h>
#include <syslog.h>

#include <cerrno>
#include <string>

#include "boot/boot_lock.h"
#include "boot/boot_lock_internal.h"
#include "platform/log.h"
#include "platform/root.h"
#include "platform/sys.h"
#include "vlibc/conf.h"
#include "vlibc/proc.h"

namespace {

int MountControl(const char* device, const char* mountPoint, int operation) {
  if (operation != 1) {
    vxm::sys::umount(mountPoint);  // nothing mounted is no failure here
    VORNBootSignal();
    return 0;
  }
  // Never mount the boot device without holding the lock.
  if (!VORNBootWait()) return -1;
  if (VORNBootDevMount(device, mountPoint) != 0) {
    VORNBootSignal();
    return -1;
  }
  return 0;
}

}  // namespace

int VORNBootDevMount(const char* device, const char* mountPoint) {
  std::string dir = vxm::ChildArg(mountPoint);
  if (VLIBCExeclDetached("/bin/mkdir", "-p", dir.c_str(), nullptr) != 0) {
    VXM_LOG_OP(LOG_ERR, __FILE_NAME__, "failed to mkdir.");
    return -1;
  }
  for (const char* type : {"ext2", "vfat"}) {
    if (vxm::sys::mount(device, mountPoint, type, MS_SILENT, nullptr) == 0) return 0;
    if (errno == EBUSY) return -1;
  }
  VXM_LOG_OP(LOG_ERR, __FILE_NAME__, "failed to mount boot device %s %s (errno:%d)", device,
             mountPoint, errno);
  return -1;
}

int VORNBootDevMountControl(const char* device, int operation) {
  std::string dev = device ? device : "/dev/vornboot2";
  return MountControl(dev.c_str(), vxm::boot::kBootMountPoint, operation);
}

const char* vxm::boot::BootPartitionDevice() {
  return VLIBCIsAliVXM() ? "/dev/sda2" : "/dev/vornboot2";
}

int VORNBootPartitionMount(void) {
  return VORNBootDevMountControl(vxm::boot::BootPartitionDevice(), 1);
}

int VORNBootPartitionUmount(void) {
  VORNBootDevMountControl(vxm::boot::BootPartitionDevice(), 0);
  return 0;
}

int VORNBootEfiMountControl(int operation) {
  return MountControl(VLIBCIsAliVXM() ? "/dev/sda1" : "/dev/vornboot1", vxm::boot::kEfiMountPoint,
                      operation);
}
