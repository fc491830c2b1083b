#include <unicode/ustring.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "core/unicode_internal.h"
#include "vlibc/errstate.h"
#include "vlibc/str.h"

namespace {
constexpr const char* kSource = "unicode_utf16_str_upper";

int UpperUTF16(const UChar* src, int32_t srcLength, UChar** pBuf, int* pCapacity) {
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = u_strToUpper(*pBuf, *pCapacity, src, srcLength, "", &status);
  if (U_SUCCESS(status)) return length;
  if (length < *pCapacity || length >= INT32_MAX) {
    VLIBCErrSet(VLIBC_ERR_UNICODE, kSource);
    return -1;
  }
  const int capacity = length + 1;
  auto* buf = static_cast<UChar*>(std::realloc(*pBuf, sizeof(UChar) * capacity));
  if (!buf) {
    VLIBCErrSet(VLIBC_ERR_OUT_OF_MEMORY, kSource);
    return -1;
  }
  *pBuf = buf;
  *pCapacity = capacity;
  status = U_ZERO_ERROR;
  length = u_strToUpper(buf, capacity, src, srcLength, "", &status);
  if (U_FAILURE(status)) {
    VLIBCErrSet(VLIBC_ERR_UNICODE, kSource);
    return -1;
  }
  return length;
}
}  // namespace

bool VLIBIUnicodeBuffer::Reserve(size_t n) {
  if (n > static_cast<size_t>(INT32_MAX)) return false;
  auto* p = static_cast<UChar*>(std::realloc(data, sizeof(UChar) * n));
  if (!p) return false;
  data = p;
  capacity = static_cast<int>(n);
  return true;
}

int VLIBCUnicodeUTF16StrUpper(const UChar* src, UChar** pBuf, int* pCapacity) {
  if (!src || !pBuf || !pCapacity || *pCapacity < 0 || (!*pBuf && *pCapacity > 0)) {
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, kSource);
    return -1;
  }
  return UpperUTF16(src, u_strlen(src), pBuf, pCapacity);
}

bool VLIBIUnicodeUpperFromUTF8(const char* s, VLIBIUnicodeBuffer* upper, const char* source) {
  const size_t length = std::strlen(s);
  // Upper-casing may triple the text and UTF-8 triple it again: keep every
  // buffer size within the 32-bit lengths that ICU takes.
  if (length > INT32_MAX / 16) {
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, source);
    return false;
  }
  VLIBIUnicodeBuffer utf16;
  if (!utf16.Reserve(2 * length + 1)) {
    VLIBCErrSet(VLIBC_ERR_OUT_OF_MEMORY, source);
    return false;
  }
  UErrorCode status = U_ZERO_ERROR;
  u_strFromUTF8(utf16.data, utf16.capacity, &utf16.length, s, static_cast<int32_t>(length),
                &status);
  if (U_FAILURE(status)) {
    VLIBCErrSet(VLIBC_ERR_UNICODE, source);
    return false;
  }
  if (!upper->Reserve(2 * static_cast<size_t>(utf16.length) + 1)) {
    VLIBCErrSet(VLIBC_ERR_OUT_OF_MEMORY, source);
    return false;
  }
  upper->length = UpperUTF16(utf16.data, utf16.length, &upper->data, &upper->capacity);
  return upper->length >= 0;
}
