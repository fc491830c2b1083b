/*
 * Reduces a path somewhere inside a volume to the root of that volume and its type. The known
 * layouts are tried one by one with sscanf, and Root prints the first match anew from the
 * converted parts, which drops whatever followed the root. So /volume1/photo gives /volume1, and
 * /volumeUSB1/usbshare1-2/x gives /volumeUSB1/usbshare1-2.
 */
#include <cstdio>
#include <cstring>

#include "vlibc/errstate.h"
#include "volume/volume.h"

namespace {

constexpr const char* kSrc = "volume_path_parse_ex";

bool StartsWith(const char* s, const char* prefix) {
  return std::strncmp(s, prefix, std::strlen(prefix)) == 0;
}

// Writes the root; a root that does not fit is refused rather than cut,
// since a cut root names another folder.
template <typename... Args>
int Root(VORNVolumeRoot* out, int type, const char* fmt, Args... args) {
  int n = std::snprintf(out->szPath, sizeof out->szPath, fmt, args...);
  // snprintf returns the length it needed without the terminator, so a length equal to the buffer
  // size already means a cut.
  if (n < 0 || static_cast<size_t>(n) >= sizeof out->szPath) {
    out->szPath[0] = '\0';
    VLIBCErrSet(VLIBC_ERR_BUFFER_SMALL, kSrc);
    return -1;
  }
  out->type = type;
  return 0;
}

}  // namespace

int VORNVolumePathParseEx(const char* path, VORNVolumeRoot* out) {
  if (!path || !out) {
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, kSrc);
    return -1;
  }
  // A scan counts as matched on its converted values alone, so the text
  // after the last number need not be there ("/volume1" gives /volume1).
  int n = 0, m = 0, a = 0, b = 0;
  char name[4096];
  // The snapshot form goes before the plain one, which would also match /volume1.snap_2/x and give
  // /volume1.
  if (std::sscanf(path, "/volume%d.snap_%d/", &n, &m) == 2)
    return Root(out, VORN_VOLUME_INTERNAL, "%s%d.snap_%d", "/volume", n, m);
  // The number cannot start with a letter, so /volumeX1 and the other lettered forms fall through
  // to their own scans.
  if (std::sscanf(path, "/volume%d/", &n) == 1)
    return Root(out, VORN_VOLUME_INTERNAL, "%s%d", "/volume", n);
  if (std::sscanf(path, "/volumeGluster%d/", &n) == 1)
    return Root(out, VORN_VOLUME_GLUSTER, "%s%d", "/volumeGluster", n);
  if (std::sscanf(path, "/volumeX%d/", &n) == 1)
    return Root(out, VORN_VOLUME_EUNIT, "%s%d", "/volumeX", n);
  if (std::sscanf(path, "/volumeUSB%d/usbshare%d-%d/", &n, &a, &b) == 3)
    return Root(out, VORN_VOLUME_USB, "%s%d/%s%d-%d", "/volumeUSB", n, "usbshare", a, b);
  // Takes share names without the two numbers, such as a bare usbshare. The width 4095 leaves room
  // in name for the terminator.
  if (std::sscanf(path, "/volumeUSB%d/%4095[^/]", &n, name) == 2 && StartsWith(name, "usbshare"))
    return Root(out, VORN_VOLUME_USB, "%s%d/%s", "/volumeUSB", n, name);
  if (std::sscanf(path, "/volumeSATA%d/satashare%d-%d/", &n, &a, &b) == 3)
    return Root(out, VORN_VOLUME_SATA, "%s%d/%s%d-%d", "/volumeSATA", n, "satashare", a, b);
  if (std::sscanf(path, "/volumeSATA%d/%4095[^/]", &n, name) == 2 &&
      std::strcmp(name, "satashare") == 0)
    return Root(out, VORN_VOLUME_SATA, "%s%d/%s", "/volumeSATA", n, "satashare");
  if (std::sscanf(path, "/volumeSATA/satashare%d-%d/", &a, &b) == 2 &&
      StartsWith(path, "/volumeSATA/satashare"))
    return Root(out, VORN_VOLUME_SATA, "%s/%s%d-%d", "/volumeSATA", "satashare", a, b);
  // No number is needed here: /volumeSATA/satashare/x gives /volumeSATA/satashare.
  if (StartsWith(path, "/volumeSATA/satashare"))
    return Root(out, VORN_VOLUME_SATA, "%s/%s", "/volumeSATA", "satashare");
  return -1;
}
