// The boot-flash driver's request to move or resize a partition.
#include <fcntl.h>
#include <syslog.h>

#include <cerrno>

#include "boot/mtd.h"
#include "boot/mtd_internal.h"
#include "platform/log.h"
#include "platform/sys.h"

using vxm::log::Syslog;

int VORNMTDModifyPartitionSize(const char* path, uint32_t address, uint32_t size) {
  if (!path) {
    VXM_LOG_FUNC(LOG_ERR, "parameter error");
    return -1;
  }
  vxm::UniqueFd fd = vxm::boot::OpenDevice(path, O_RDWR, __func__);
  if (fd.get() < 0) return -1;
  vxm::flash::PartitionSizeRecord r{address, size};
  if (vxm::sys::ioctl(fd.get(), vxm::flash::kSetPartitionSize, &r) != 0) {
    Syslog(LOG_ERR, "Failed to set the mtd info of %s by ioctl, errno = %d\n", path, errno);
    return -1;
  }
  return 0;
}
