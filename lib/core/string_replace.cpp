#include <cstring>
#include <string>

#include "vlibc/errstate.h"
#include "vlibc/str.h"

int VLIBCStrReplace(char* src, const char* oldText, const char* newText, char* dst, int size) {
  if (!src || !oldText || !newText) {
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, "string_replace");
    return -1;
  }
  const int64_t srcLength = static_cast<int64_t>(std::strlen(src));
  const int64_t oldLength = static_cast<int64_t>(std::strlen(oldText));
  const int64_t newLength = static_cast<int64_t>(std::strlen(newText));
  if (size < srcLength - oldLength + newLength + 1) {
    VLIBCErrSet(VLIBC_ERR_BUFFER_SMALL, "string_replace");
    return -1;
  }
  char* found = std::strstr(src, oldText);
  if (!found) return 0;
  const size_t prefix = static_cast<size_t>(found - src);
  const char* tail = found + oldLength;
  const size_t tailSize = static_cast<size_t>(srcLength) - prefix - oldLength + 1;
  if (!dst || dst == src) {
    // The new text may itself lie in the part of the buffer that moves.
    std::string replacement(newText, static_cast<size_t>(newLength));
    std::memmove(found + newLength, tail, tailSize);
    std::memcpy(found, replacement.data(), replacement.size());
    return 1;
  }
  std::memmove(dst, src, prefix);
  std::memmove(dst + prefix, newText, static_cast<size_t>(newLength));
  std::memmove(dst + prefix + newLength, tail, tailSize);
  return 1;
}
