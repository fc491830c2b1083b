#include <cstdio>
#include <memory>

#include "platform/sys.h"
#include "vlibc/proc.h"

int VLIBCFileReadUInt(const char* path) {
  if (!path) return -1;
  std::unique_ptr<FILE, int (*)(FILE*)> f(vxm::sys::fopen(path, "re"), ::fclose);
  if (!f) return -1;
  unsigned int value = 0;
  if (std::fscanf(f.get(), "%u\n", &value) != 1) return 0;
  return static_cast<int>(value);
}
