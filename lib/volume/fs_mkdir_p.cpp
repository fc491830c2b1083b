#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/log.h"
#include "platform/sys.h"
#include "vlibc/errstate.h"
#include "volume/volume.h"
#include "volume/volume_internal.h"

namespace {

constexpr const char* kSrc = "fs_mkdir_p";

// An exact mode needs a zero mask for the length of the call.
class ScopedUmask {
 public:
  explicit ScopedUmask(bool active) : active_(active), old_(active ? ::umask(0) : 0) {}
  ~ScopedUmask() {
    if (active_) ::umask(old_);
  }
  ScopedUmask(const ScopedUmask&) = delete;
  ScopedUmask& operator=(const ScopedUmask&) = delete;

 private:
  bool active_;
  mode_t old_;
};

bool IsDir(const char* path) {
  struct stat st;
  return vxm::sys::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

int VORNFSMkdirP(const char* path, const char** failedAt, int force, int uid, int gid, int mode) {
  if (!path || !*path) {
    VXM_LOG_AT(kSrc, "Invaild Argument (%s)=[%d]\n",
               !path ? "((void *)0) != szPath" : "0 != *szPath", 0);
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, kSrc);
    return -1;
  }
  const std::string full(path);
  const bool chown = uid != -1 || gid != -1;
  const uid_t owner = uid == -1 ? ::geteuid() : static_cast<uid_t>(uid);
  const gid_t group = gid == -1 ? ::getegid() : static_cast<gid_t>(gid);
  const mode_t perm = mode == -1 ? 0777 : static_cast<mode_t>(mode);
  ScopedUmask mask(mode != -1);

  size_t pos = full[0] == '/' ? 1 : 0;
  size_t end = pos;
  int rc = 0;
  while (pos < full.size()) {
    end = full.find('/', pos);
    if (end == std::string::npos) end = full.size();
    if (end == pos) {  // "//": nothing to make
      ++pos;
      continue;
    }
    const bool last = end + 1 >= full.size();
    const std::string prefix = full.substr(0, end);
    const char* p = prefix.c_str();
    struct stat st;
    if (vxm::sys::stat(p, &st) == 0) {
      if (S_ISDIR(st.st_mode)) {
        pos = end + 1;
        continue;
      }
      if (!force) {
        errno = last ? EEXIST : ENOTDIR;
        VLIBCErrSet(last ? VORN_ERR_NOT_DIR_TARGET : VORN_ERR_NOT_DIR_PARENT, kSrc);
        rc = -1;
        break;
      }
      vxm::sys::unlink(p);
    }
    if (vxm::sys::mkdir(p, perm) != 0) {
      if (errno == EEXIST && IsDir(p)) {
        pos = end + 1;
        continue;
      }
      VLIBCErrSet(VORN_ERR_MKDIR, kSrc);
      rc = -1;
      break;
    }
    if (chown) vxm::sys::chown(p, owner, group);
    pos = end + 1;
  }
  if (failedAt) *failedAt = path + (end < full.size() ? end : full.size());
  return rc;
}
