#include <unicode/ustring.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/unicode_internal.h"
#include "vlibc/errstate.h"
#include "vlibc/str.h"

int VLIBCUnicodeUTF8StrUpper(const char* src, char* dst, int size) {
  if (!src || size < 0 || (!dst && size > 0)) {
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, "unicode_utf8_str_upper");
    return -1;
  }
  if (!*src) {
    if (size > 0) dst[0] = '\0';
    return 0;
  }
  VLIBIUnicodeBuffer upper;
  if (!VLIBIUnicodeUpperFromUTF8(src, &upper, "unicode_utf8_str_upper")) return -1;
  // A UTF-16 unit never takes more than three UTF-8 bytes.
  const int32_t capacity = 3 * upper.length + 1;
  std::unique_ptr<char, decltype(&std::free)> utf8(
      static_cast<char*>(std::malloc(static_cast<size_t>(capacity))), &std::free);
  if (!utf8) {
    VLIBCErrSet(VLIBC_ERR_OUT_OF_MEMORY, "unicode_utf8_str_upper");
    return -1;
  }
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = 0;
  u_strToUTF8(utf8.get(), capacity, &length, upper.data, upper.length, &status);
  if (U_FAILURE(status)) {
    VLIBCErrSet(VLIBC_ERR_UNICODE, "unicode_utf8_str_upper");
    return -1;
  }
  if (size > 0) {
    if (length < size) {
      std::memcpy(dst, utf8.get(), static_cast<size_t>(length));
      dst[length] = '\0';
    } else {
      dst[0] = '\0';
    }
  }
  return length;
}
