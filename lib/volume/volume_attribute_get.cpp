#include <syslog.h>

#include <cerrno>
#include <cstdio>

#include "platform/log.h"
#include "platform/sys.h"
#include "vlibc/errstate.h"
#include "volume/volume.h"

namespace {
constexpr const char* kSrc = "volume_attribute_get";
}  // namespace

int VORNVolumeAttributeGet(const char* path, int* out) {
  if (!path || !out) {
    vxm::log::Syslog(LOG_ERR, "%s:%d Bad Parameter.", kSrc, __LINE__);
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, kSrc);
    return -1;
  }
  VORNVolumeRoot root;
  if (VORNVolumePathParseEx(path, &root) != 0) return -1;
  *out = 1;
  if (root.type != VORN_VOLUME_INTERNAL && root.type != VORN_VOLUME_EUNIT) {
    vxm::log::Syslog(LOG_INFO,
                     "%s:%d Device location[%d] of path[%s] is not internal, so it wouldn't check "
                     "volume attribute on it",
                     kSrc, __LINE__, root.type, path);
    return 0;
  }
  char value[1024];
  ssize_t n = vxm::sys::getxattr(root.szPath, VORN_VOLUME_ATTR_XATTR, value, sizeof value - 1);
  if (n < 0) {
    if (errno != ENODATA) {
      vxm::log::Syslog(LOG_INFO, "%s:%d Failed to get xattr[%s] on path[%s], errno:[%d]", kSrc,
                       __LINE__, VORN_VOLUME_ATTR_XATTR, root.szPath, errno);
    }
    return 0;
  }
  if (n == 0) return 0;
  // The platform stores the number with one byte after it.
  value[n - 1] = '\0';
  if (std::sscanf(value, "%d", out) != 1) {
    vxm::log::Syslog(LOG_ERR,
                     "%s:%d Failed to read formatted data from string, errno:[%d], "
                     "szValue:[%s]",
                     kSrc, __LINE__, errno, value);
    return -1;
  }
  return 0;
}
