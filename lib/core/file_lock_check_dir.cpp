#include <fcntl.h>
#include <sys/stat.h>
#include <syslog.h>

#include "file_lock_internal.h"
#include "platform/log.h"
#include "platform/sys.h"
#include "vlibc/errstate.h"
#include "vlibc/lock.h"

// lstat and O_NOFOLLOW: a link planted in place of a lock file is neither
// taken for the file nor followed to create or chmod its target.
int VLIBCFileLockCheckDir(void) {
  for (const VLIBCFileLockEntry* e = VLIBCFileLockTableGet(); e->bit; ++e) {
    struct stat st;
    if (vxm::sys::lstat(e->path, &st) == 0 && S_ISREG(st.st_mode)) continue;
    vlibc::lock::UniqueFd fd(
        vxm::sys::open(e->path, O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0444));
    if (fd.get() < 0) {
      VLIBCErrSet(VLIBC_ERR_OPEN, "file_lock_check_dir");
      return -1;
    }
    if (::fchmod(fd.get(), 0444) != 0) VXM_LOG_AT("file_lock_check_dir", "fchmod failed, %m");
  }
  return 0;
}
