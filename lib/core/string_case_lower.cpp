#include <cctype>
#include <cstring>

#include "vlibc/errstate.h"
#include "vlibc/str.h"

char* VLIBCStrCaseLower(char* src, int /*reserved*/, char* dst, int size) {
  if (!src || size < 0) {
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, "string_case_lower");
    return nullptr;
  }
  const size_t length = std::strlen(src);
  if (static_cast<size_t>(size) < length + 1) {
    VLIBCErrSet(VLIBC_ERR_BUFFER_SMALL, "string_case_lower");
    return nullptr;
  }
  char* out = dst ? dst : src;
  for (size_t i = 0; i <= length; ++i) {
    out[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(src[i])));
  }
  return out;
}
