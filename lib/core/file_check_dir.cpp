#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/sys.h"
#include "vlibc/errstate.h"
#include "vlibc/file.h"

int VLIBCFileCheckDir(const char* path) {
  constexpr const char* kSrc = "file_check_dir";
  if (!path || std::strlen(path) < 2 || path[0] != '/') {
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, kSrc);
    return 0;
  }
  struct stat st;
  if (vxm::sys::stat(path, &st) != 0) {
    if (errno != ENOENT) VLIBCErrSet(VLIBC_ERR_STAT, kSrc);
    return 0;
  }
  return S_ISDIR(st.st_mode) ? 1 : 0;
}
