// The machine-wide boot lock (a System V semaphore) with the kernel's
// install reference count, and mounting of the boot partitions under it.
#pragma once

// 1 when the machine boots from the removable boot device.
int VORNManutilIsUSBBoot(void);

// 1 with the semaphore id stored, 0 on failure.
int VORNBootSemGet(int* semid);
int VORNBootSemPost(void);
// Takes the lock (waits while it is held) and raises the reference count.
int VORNBootWait(void);
// Lowers the reference count and releases the lock.
int VORNBootSignal(void);

int VORNBootDevMount(const char* device, const char* mountPoint);
// Operation 1: lock and mount the device (NULL: /dev/vornboot2) on
// /tmp/bootmnt; any other: unmount /tmp/bootmnt and unlock. 0 or -1.
int VORNBootDevMountControl(const char* device, int operation);
int VORNBootPartitionMount(void);
int VORNBootPartitionUmount(void);
// The same two operations for the first partition on /boot/efi.
int VORNBootEfiMountControl(int operation);

namespace vxm::boot {
// The device that VORNBootPartitionMount mounts on /tmp/bootmnt.
const char* BootPartitionDevice();
}  // namespace vxm::boot
