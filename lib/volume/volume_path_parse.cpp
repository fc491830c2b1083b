/*
 * Splits a volume path into its kind and number by trying a table of prefixes in order. The first
 * prefix that matches decides the outcome, success or not. The return is 1 for a volume path, 0
 * for a path that is none and -1 for a null argument.
 */
#include <syslog.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/log.h"
#include "vlibc/errstate.h"
#include "volume/volume.h"

namespace {

constexpr const char* kSrc = "volume_path_parse";

int NotSupported(const char* path) {
  VXM_LOG_SRC(LOG_DEBUG, kSrc, "NOT supported volume path: %s", path);
  return 0;
}

// The decimal value at s, 0 when s holds no digits.
bool ReadNumber(const char* s, int* number) {
  errno = 0;
  long v = std::strtol(s, nullptr, 10);
  if (errno == ERANGE || v > INT_MAX || v < INT_MIN) return false;
  *number = static_cast<int>(v);
  return true;
}

// Only digits may follow the prefix, up to the end or the first '/'.
bool DigitsOnly(const char* s) {
  for (; *s && *s != '/'; ++s)
    if (*s < '0' || *s > '9') return false;
  return true;
}

struct Prefix {
  const char* text;
  int type;
  bool digitCheck;
};
// /volume begins all the other prefixes, so it comes last; placed first, it would take /volumeX2
// and refuse it at the X.
constexpr Prefix kPrefixes[] = {
    {"/volumeX", VORN_VOLUME_EUNIT, true},    {"/volumeUSB", VORN_VOLUME_USB, false},
    {"/volumeSATA", VORN_VOLUME_SATA, false}, {"/volumeGluster", VORN_VOLUME_GLUSTER, false},
    {"/volume", VORN_VOLUME_INTERNAL, true},
};

}  // namespace

int VORNVolumePathParse(const char* path, VORNVolumePathId* out) {
  if (!path || !out) {
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, kSrc);
    return -1;
  }
  for (const auto& p : kPrefixes) {
    size_t len = std::strlen(p.text);
    if (std::strncmp(path, p.text, len) != 0) continue;
    const char* rest = path + len;
    // /volume1.snap_2 is refused here at the dot, while /volumeUSB1/usbshare goes unchecked and
    // gives 1.
    if (p.digitCheck && !DigitsOnly(rest)) return NotSupported(path);
    int number = 0;
    // A prefix with no digits after it still counts as a volume path, with number 0.
    if (!ReadNumber(rest, &number)) return NotSupported(path);
    out->number = number;
    out->type = p.type;
    return 1;
  }
  return NotSupported(path);
}
