// Locking and unlocking a whole MTD partition against writes.
#include "boot/mtd.h"
#include "boot/mtd_internal.h"

int VORNMTDILock(const char* path, int lock) {
  return vxm::boot::WholeDeviceRequest(path, lock == 1 ? MEMLOCK : MEMUNLOCK, __func__,
                                       "Could not lock/unlock MTD device: %s, errno = %d\n");
}

int VORNMTDUnlock(const char* path) { return VORNMTDILock(path, 0); }
