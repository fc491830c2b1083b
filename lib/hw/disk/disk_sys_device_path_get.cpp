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
    VXM_LOG_AT(kSrc, "out put szDevPath can not be NULL and path length can't be zero");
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
    VXM_LOG_AT(kSrc, "szDevPath of %d bytes is too small", length);
    szDevPath[0] = '\0';
    VLIBCErrSet(VLIBC_ERR_BUFFER_SMALL, kSrc);
    return -1;
  }
  return 0;
}
