#include <fcntl.h>
#include <syslog.h>

#include <cerrno>

#include "boot/mtd.h"
#include "boot/mtd_internal.h"
#include "platform/log.h"
#include "platform/sys.h"

using vxm::log::Syslog;

namespace vxm::boot {

UniqueFd OpenForWholeDevice(const char* path, const char* operation, mtd_info_user* info) {
  UniqueFd fd(sys::open(path, O_RDWR | O_CLOEXEC));
  if (fd.get() < 0) {
    Syslog(LOG_ERR, "%s(%d): fail to open mtd device %s, errno = %d", operation, __LINE__, path,
           errno);
    return fd;
  }
  if (sys::ioctl(fd.get(), MEMGETINFO, info) != 0) {
    Syslog(LOG_ERR, "%s(%d): Could not get MTD device info for %s, errno = %d", operation, __LINE__,
           path, errno);
    return UniqueFd();
  }
  return fd;
}

}  // namespace vxm::boot
