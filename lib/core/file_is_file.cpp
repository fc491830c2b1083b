#include "vlibc/file.h"

#include <sys/stat.h>

#include "platform/sys.h"

int VLIBCFileIsFile(const char* path) {
  struct stat st;
  return path && vxm::sys::stat(path, &st) == 0 && S_ISREG(st.st_mode) ? 1 : 0;
}
