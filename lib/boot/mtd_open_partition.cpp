// Opening an MTD partition with the caller's flags, the failure logged.
#include <syslog.h>

#include "boot/mtd.h"
#include "boot/mtd_internal.h"
#include "platform/log.h"

int VORNMTDOpenPartition(const char* path, int flags) {
  if (!path) {
    vxm::log::Syslog(LOG_ERR, "%s(%d): parameter error", __func__, __LINE__);
    return -1;
  }
  return vxm::boot::OpenDevice(path, flags, __func__).release();
}
