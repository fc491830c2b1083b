#include <cstring>

#include "vlibc/errstate.h"
#include "vlibc/file.h"

// A line format is "%s", later '=', later "%s", later "\n". Nothing else is
// checked, so a caller's own decoration (quotes, a prefix) is kept.
int VLIBCFileCheckFormat(const char* format) {
  if (!format) return 1;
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
