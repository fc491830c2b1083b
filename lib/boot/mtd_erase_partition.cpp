// Erasing a whole MTD partition.
#include "boot/mtd.h"
#include "boot/mtd_internal.h"

int VORNMTDErasePartition(const char* path) {
  return vxm::boot::WholeDeviceRequest(path, MEMERASE, __func__,
                                       "Could not erase MTD device: %s, errno = %d\n");
}
