// The steps the MTD operations share: opening a device with the failure
// logged, and one request (erase, lock) over a whole partition.
#include <fcntl.h>
#include <syslog.h>

#include <cerrno>

#include "boot/mtd.h"
#include "boot/mtd_internal.h"
#include "platform/log.h"
#include "platform/sys.h"

using vxm::log::Syslog;

namespace vxm::boot {

UniqueFd OpenDevice(const char* path, int flags, const char* operation) {
  UniqueFd fd(sys::open(path, flags | O_CLOEXEC));
  if (fd.get() < 0)
    VXM_LOG_OP(LOG_ERR, operation, "fail to open mtd device %s, errno = %d", path, errno);
  return fd;
}

UniqueFd OpenForWholeDevice(const char* path, const char* operation, mtd_info_user* info) {
  UniqueFd fd = OpenDevice(path, O_RDWR, operation);
  if (fd.get() < 0) return fd;
  if (sys::ioctl(fd.get(), MEMGETINFO, info) != 0) {
    VXM_LOG_OP(LOG_ERR, operation, "Could not get MTD device info for %s, errno = %d", path, errno);
    return UniqueFd();
  }
  return fd;
}

int WholeDeviceRequest(const char* path, unsigned long request, const char* operation,
                       const char* failure) {
  if (!path) {
    VXM_LOG_OP(LOG_ERR, operation, "parameter error");
    return -1;
  }
  mtd_info_user info{};
  UniqueFd fd = OpenForWholeDevice(path, operation, &info);
  if (fd.get() < 0) return -1;
  erase_info_user e{0, info.size};
  if (sys::ioctl(fd.get(), request, &e) != 0) {
    Syslog(LOG_ERR, failure, path, errno);
    return -1;
  }
  return 0;
}

}  // namespace vxm::boot
