/*
 * Copies the name out of a "[name]" line into the caller's buffer; 1 on success, 0 otherwise.
 */
#include <cstdio>
#include <cstring>

#include "vlibc/file.h"

int VLIBCFileSectionNameGet(const char* line, int length, char* buf, int size) {
  if (!buf || size <= 0 || !VLIBCFileIsSectionLine(line, length)) return 0;
  const char* close = static_cast<const char*>(::memrchr(line, ']', static_cast<size_t>(length)));
  int nameLength = static_cast<int>(close - line) - 1;
  // The NUL needs a byte too: a buffer of 4 takes names of up to 3 bytes.
  if (nameLength >= size) return 0;
  std::snprintf(buf, static_cast<size_t>(size), "%.*s", nameLength, line + 1);
  return 1;
}
