// The size and erase-block geometry of an MTD device.
#include <fcntl.h>
#include <syslog.h>

#include <cerrno>
#include <cstring>

#include "boot/mtd.h"
#include "platform/io.h"
#include "platform/log.h"
#include "platform/sys.h"

int VORNMTDGetDeviceInfo(const char* path, struct mtd_info_user* info, size_t size) {
  if (!path || !info || size < sizeof(struct mtd_info_user)) {
    VXM_LOG_FUNC(LOG_ERR, "parameter error");
    return -1;
  }
  std::memset(info, 0, size);
  vxm::UniqueFd fd(vxm::sys::open(path, O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) {
    VXM_LOG_FUNC(LOG_ERR, "fail to open mtd device, errno = %d", errno);
    return -1;
  }
  if (vxm::sys::ioctl(fd.get(), MEMGETINFO, info) != 0) {
    VXM_LOG_FUNC(LOG_ERR, "fail to get mtd size, errno = %d", errno);
    return -1;
  }
  return 0;
}
