#include <cstring>

#include "vlibc/errstate.h"
#include "vlibc/file.h"

// A line format is "%s", later '=', later "%s", later "\n". It is handed to
// printf with exactly a key and a value, so any other conversion ("%d", a
// third "%s") is refused; "%%" is allowed.
int VLIBCFileCheckFormat(const char* format) {
  if (!format) return 1;
  int conversions = 0;
  for (const char* q = format; *q; ++q) {
    if (*q != '%') continue;
    if (q[1] == '%') {
      ++q;
      continue;
    }
    if (q[1] != 's' || ++conversions > 2) {
      VLIBCErrSet(VLIBC_ERR_FORMAT, "file_check_format");
      return 0;
    }
  }
  const char* p = std::strstr(format, "%s");
  if (!p) {
    VLIBCErrSet(VLIBC_ERR_FORMAT, "file_check_format");
    return 0;
  }
  p = std::strchr(p + 2, '=');
  if (!p) {
    VLIBCErrSet(VLIBC_ERR_FORMAT, "file_check_format");
    return 0;
  }
  p = std::strstr(p + 1, "%s");
  if (!p) {
    VLIBCErrSet(VLIBC_ERR_FORMAT, "file_check_format");
    return 0;
  }
  if (!std::strchr(p + 2, '\n')) {
    VLIBCErrSet(VLIBC_ERR_FORMAT, "file_check_format");
    return 0;
  }
  return 1;
}
