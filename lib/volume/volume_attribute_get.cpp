/*
 * Reads the attribute number kept in an extended attribute on a volume's root, after reducing the
 * given path to that root. Roots that are neither internal nor EUNIT, and roots without a stored
 * value, report the default 1 with return 0.
 */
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
    VXM_LOG_AT(kSrc, "Bad Parameter.");
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, kSrc);
    return -1;
  }
  VORNVolumeRoot root;
  if (VORNVolumePathParseEx(path, &root) != 0) return -1;
  *out = 1;
  if (root.type != VORN_VOLUME_INTERNAL && root.type != VORN_VOLUME_EUNIT) {
    VXM_LOG_SRC(LOG_INFO, kSrc,
                "Device location[%d] of path[%s] is not internal, so it wouldn't check "
                "volume attribute on it",
                root.type, path);
    return 0;
  }
  char value[1024];
  ssize_t n = vxm::sys::getxattr(root.szPath, VORN_VOLUME_ATTR_XATTR, value, sizeof value - 1);
  if (n < 0) {
    // ENODATA is the ordinary case of a root with no attribute. Other errors are logged, but they
    // too leave the default 1 and return 0.
    if (errno != ENODATA) {
      VXM_LOG_SRC(LOG_INFO, kSrc, "Failed to get xattr[%s] on path[%s], errno:[%d]",
                  VORN_VOLUME_ATTR_XATTR, root.szPath, errno);
    }
    return 0;
  }
  if (n == 0) return 0;
  // The platform stores the number with one byte after it.
  value[n - 1] = '\0';
  // A stored value of one byte is an empty string by now, so the scan fails and the call returns
  // -1.
  if (std::sscanf(value, "%d", out) != 1) {
    VXM_LOG_AT(kSrc,
               "Failed to read formatted data from string, errno:[%d], "
               "szValue:[%s]",
               errno, value);
    return -1;
  }
  return 0;
}
