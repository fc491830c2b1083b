#include <dirent.h>
#include <sys/stat.h>

#include <cstring>
#include <memory>
#include <string>

#include "platform/io.h"
#include "platform/sys.h"
#include "vlibc/errstate.h"
#include "vlibc/file.h"
#include "vlibc/szlist.h"

int VLIBCFileEnumDir(const char* dir, const char* pattern, VLIBSzList** pList, int flags) {
  constexpr const char* kSrc = "file_enum_dir";
  if (!dir || !pList || !*pList || flags < 0) {
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, kSrc);
    return -1;
  }
  vxm::UniqueDir d(vxm::sys::opendir(dir));
  if (!d) {
    VLIBCErrSet(VLIBC_ERR_OPEN, kSrc);
    return -1;
  }
  bool dirs = flags & VLIBC_ENUM_DIRS, files = flags & VLIBC_ENUM_FILES;
  if (!dirs && !files) dirs = files = true;
  const int matchFlags = flags & (VLIBC_MATCH_PREFIX | VLIBC_MATCH_SUFFIX | VLIBC_MATCH_UPPER);
  while (struct dirent* e = ::readdir(d.get())) {
    if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
    struct stat st;
    const std::string full = std::string(dir) + "/" + e->d_name;
    if (vxm::sys::stat(full.c_str(), &st) != 0) continue;
    if (!(dirs && S_ISDIR(st.st_mode)) && !(files && S_ISREG(st.st_mode))) continue;
    if (pattern && !VLIBCFileLineMatch(e->d_name, pattern, matchFlags)) continue;
    if (VLIBCSzListPush(pList, e->d_name) < 0) return -1;
  }
  return (*pList)->count;
}
