/*
 * Tells whether a line is the header of the given section: 1 for a match, 0 for none, -1 for a
 * null argument.
 */
#include <cstring>

#include "vlibc/file.h"

int VLIBCFileMatchSection(const char* line, int length, const char* section) {
  if (!line || !section) return -1;
  if (!VLIBCFileIsSectionLine(line, length)) return 0;
  const char* close = static_cast<const char*>(::memrchr(line, ']', static_cast<size_t>(length)));
  // In "[abc]" the last ']' is at offset 4, so the name has 3 bytes.
  size_t nameLength = static_cast<size_t>(close - line) - 1;
  return nameLength == std::strlen(section) && std::memcmp(line + 1, section, nameLength) == 0 ? 1
                                                                                               : 0;
}
