#include <syslog.h>

#include <cstdio>

#include "platform/log.h"
#include "vlibc/errstate.h"
#include "vlibc/file.h"

namespace {
constexpr char kSrc[] = "file_get_section_value";

bool Check(bool ok, const char* condition, int line) {
  if (ok) return true;
  VXM_LOG_SRC_LINE(LOG_ERR, kSrc, line, "Invaild Argument (%s)=[%d]\n", condition, 0);
  VLIBCErrSetEx(VLIBC_ERR_BAD_PARAM, kSrc, line);
  return false;
}
}  // namespace

int VLIBCFileGetSectionValue(const char* path, const char* section, const char* key, char* value,
                             int size) {
  if (!Check(path != nullptr, "((void *)0) != szFile", __LINE__) ||
      !Check(section != nullptr, "((void *)0) != szSection", __LINE__) ||
      !Check(key != nullptr, "((void *)0) != szKey", __LINE__) ||
      !Check(value != nullptr, "((void *)0) != szValue", __LINE__) ||
      !Check(0 < size, "0 < cbValue", __LINE__))
    return -1;
  vlibc::SzHash pairs(1024);
  if (!pairs) return -1;
  if (VLIBCFileGetSection(path, section, pairs.addr()) <= 0) {
    VLIBCErrSet(VLIBC_ERR_NO_SECTION, kSrc);
    return -1;
  }
  const char* found = pairs[key];
  if (!found) {
    VLIBCErrSet(VLIBC_ERR_NOT_FOUND, kSrc);
    return -1;
  }
  std::snprintf(value, static_cast<size_t>(size), "%s", found);
  return 0;
}
