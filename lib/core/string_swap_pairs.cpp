#include <algorithm>
#include <cctype>
#include <cstring>

#include "vlibc/errstate.h"
#include "vlibc/str.h"

// Disks report their identity text with the bytes of each 16-bit word
// swapped and padded with blanks.
void VLIBCStrSwapPairs(char* dst, const char* src, int length) {
  if (!dst || !src || length < 0) {
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, "string_swap_pairs");
    return;
  }
  length = std::min(length, 64) & ~1;
  char scratch[65];
  for (int i = 0; i < length; i += 2) {
    scratch[i] = src[i + 1];
    scratch[i + 1] = src[i];
  }
  scratch[length] = '\0';
  const char* begin = scratch;
  while (*begin && std::isspace(static_cast<unsigned char>(*begin))) ++begin;
  const char* end = begin + std::strlen(begin);
  while (end > begin && std::isspace(static_cast<unsigned char>(end[-1]))) --end;
  const size_t n = static_cast<size_t>(end - begin);
  std::memcpy(dst, begin, n);
  dst[n] = '\0';
}
