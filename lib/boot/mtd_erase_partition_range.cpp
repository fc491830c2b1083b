// Erasing a range of an open MTD partition, checked against its size.
#include <syslog.h>

#include <cerrno>

#include "boot/mtd.h"
#include "platform/log.h"
#include "platform/sys.h"

using vxm::log::Syslog;

int VORNMTDErasePartitionRange(int fd, const char* path, uint32_t start, uint32_t length) {
  if (fd < 0 || !path || length == 0) {
    VXM_LOG_FUNC(LOG_ERR, "parameter error");
    return -1;
  }
  mtd_info_user info{};
  if (vxm::sys::ioctl(fd, MEMGETINFO, &info) != 0) {
    VXM_LOG_FUNC(LOG_ERR, "Could not get MTD device info for %s, errno = %d", path, errno);
    return -1;
  }
  // In 64 bits: start + length must not wrap past the check.
  if (length > info.size || start >= info.size ||
      uint64_t{start} + uint64_t{length} > uint64_t{info.size}) {
    VXM_LOG_FUNC(LOG_ERR, "parameter error");
    return -1;
  }
  erase_info_user e{start, length};
  if (vxm::sys::ioctl(fd, MEMERASE, &e) != 0) {
    Syslog(LOG_ERR, "Could not erase MTD device: %s, errno = %d\n", path, errno);
    return -1;
  }
  return 0;
}
