#include <cstring>

#include "core/string_internal.h"
#include "vlibc/errstate.h"
#include "vlibc/str.h"

int VLIBIStrTrim(char* src, char* dst, const char* set, bool quotes, const char* source) {
  if (!src) {
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, source);
    return -1;
  }
  const size_t length = std::strlen(src);
  // Writing there would overwrite text not yet moved.
  if (dst > src && dst <= src + length) {
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, source);
    return -1;
  }
  const char* begin = src;
  const char* end = src + length;
  while (begin < end && std::strchr(set, *begin)) ++begin;
  while (end > begin && std::strchr(set, end[-1])) --end;
  if (quotes && end - begin >= 2 && *begin == '"' && end[-1] == '"') {
    ++begin;
    --end;
  }
  const size_t n = static_cast<size_t>(end - begin);
  char* out = dst ? dst : src;
  std::memmove(out, begin, n);
  out[n] = '\0';
  return static_cast<int>(n);
}

int VLIBCStrTrimSpace(char* src, char* dst) {
  return VLIBIStrTrim(src, dst, "\t\n\r ", true, "string_trim");
}

int VLIBCStrTrim(char* src, char* dst, const char* set) {
  return VLIBIStrTrim(src, dst, set ? set : " \t\n\r", false, "string_trim");
}
