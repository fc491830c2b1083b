/*
 * Reads one decimal number from the start of a file; -1 when it cannot be opened, 0 when no number
 * is found.
 */
#include <cstdio>
#include <memory>

#include "platform/io.h"
#include "platform/sys.h"
#include "vlibc/proc.h"

int VLIBCFileReadUInt(const char* path) {
  if (!path) return -1;
  vxm::UniqueFile f(vxm::sys::fopen(path, "re"));
  if (!f) return -1;
  unsigned int value = 0;
  if (std::fscanf(f.get(), "%u\n", &value) != 1) return 0;
  return static_cast<int>(value);
}
