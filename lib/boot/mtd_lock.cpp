#include <syslog.h>

#include <cerrno>

#include "boot/mtd.h"
#include "boot/mtd_internal.h"
#include "platform/log.h"
#include "platform/sys.h"

using vxm::log::Syslog;

int VORNMTDILock(const char* path, int lock) {
  if (!path) {
    Syslog(LOG_ERR, "%s(%d): parameter error", __func__, __LINE__);
    return -1;
  }
  mtd_info_user info{};
  vxm::UniqueFd fd = vxm::boot::OpenForWholeDevice(path, __func__, &info);
  if (fd.get() < 0) return -1;
  erase_info_user e{0, info.size};
  if (vxm::sys::ioctl(fd.get(), lock == 1 ? MEMLOCK : MEMUNLOCK, &e) != 0) {
    Syslog(LOG_ERR, "Could not lock/unlock MTD device: %s, errno = %d\n", path, errno);
    return -1;
  }
  return 0;
}

int VORNMTDUnlock(const char* path) { return VORNMTDILock(path, 0); }
