#include <fcntl.h>
#include <syslog.h>

#include <cerrno>

#include "boot/mtd.h"
#include "platform/log.h"
#include "platform/sys.h"

using vxm::log::Syslog;

int VORNMTDOpenPartition(const char* path, int flags) {
  if (!path) {
    Syslog(LOG_ERR, "%s(%d): parameter error", __func__, __LINE__);
    return -1;
  }
  int fd = vxm::sys::open(path, flags | O_CLOEXEC);
  if (fd < 0)
    Syslog(LOG_ERR, "%s(%d): fail to open mtd device %s, errno = %d", __func__, __LINE__, path,
           errno);
  return fd;
}
