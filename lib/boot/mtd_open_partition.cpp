// Opening an MTD partition with the caller's flags, the failure logged.
#include <syslog.h>

#include "boot/mtd.h"
#include "boot/mtd_internal.h"
#include "platform/log.h"

int VORNMTDOpenPartition(const char* path, int flags) {
  if (!path) {
    VXM_LOG_FUNC(LOG_ERR, "parameter error");
    return -1;
  }
  return vxm::boot::OpenDevice(path, flags, __func__).release();
}
