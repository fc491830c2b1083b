#include <cctype>
#include <cstring>

#include "vlibc/file.h"

int VLIBCFileIsSectionLine(const char* line, int length) {
  if (!line || length < 2 || line[0] != '[') return 0;
  int close = length - 1;
  while (close > 0 && line[close] != ']') --close;
  if (close == 0) return 0;
  for (int i = close + 1; i < length; ++i)
    if (!std::isspace(static_cast<unsigned char>(line[i]))) return 0;
  return 1;
}
