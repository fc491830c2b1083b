#include <syslog.h>

#include <cstdio>

#include "hw/hw.h"
#include "platform/log.h"
#include "vlibc/conf.h"
#include "vlibc/errstate.h"

namespace {
constexpr const char* kSrc = "disk/disk_sys_device_path_get";
}  // namespace

int VORNDiskSysDevicePathGet(char* szDevPath, int length) {
  const bool raid = VLIBCSupportRaid() == 1;
  if (!szDevPath || length <= 0) {
    vxm::log::Syslog(LOG_ERR,
                     "%s:%d out put szDevPath can not be NULL and path length can't be zero", kSrc,
                     __LINE__);
    return -1;
  }
  const size_t size = static_cast<size_t>(length);
  int n;
  if (raid)
    n = std::snprintf(szDevPath, size, "%s", "/dev/md0");
  else if (VLIBCIsAliVXM() == 1)
    n = std::snprintf(szDevPath, size, "%s/%sa5", "/dev", "sd");
  else
    n = std::snprintf(szDevPath, size, "%s/%sa1", "/dev", "sd");
  // A cut path would name another device; callers mount what they get.
  if (n < 0 || static_cast<size_t>(n) >= size) {
    vxm::log::Syslog(LOG_ERR, "%s:%d szDevPath of %d bytes is too small", kSrc, __LINE__, length);
    szDevPath[0] = '\0';
    VLIBCErrSet(VLIBC_ERR_BUFFER_SMALL, kSrc);
    return -1;
  }
  return 0;
}
