/*
 * Opens or creates the file at a path and takes a flock on it, returning 1 with the lock held and
 * its descriptor in *fd, or 0 with an error code set.
 */
#include <fcntl.h>
#include <sys/file.h>

#include "file_lock_internal.h"
#include "platform/sys.h"
#include "vlibc/errstate.h"
#include "vlibc/lock.h"

int VLIBCFileLockTimeByFile(const char* path, int exclusive, int timeout, int* fd) {
  if (!path || !fd) {
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, "file_lock_time_by_file");
    return 0;
  }
  // Root creates this file: never through a link someone left in its place.
  int lockFd = vxm::sys::open(path, O_RDWR | O_CREAT | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (lockFd < 0) {
    VLIBCErrSet(VLIBC_ERR_OPEN, "file_lock_time_by_file");
    return 0;
  }
  *fd = lockFd;
  // LOCK_NB makes each attempt return at once, so the waiting is governed by RetryPasses and the
  // timeout, not by the kernel.
  const int operation = (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
  if (vlibc::lock::RetryPasses(timeout, [&] { return ::flock(lockFd, operation) == 0; })) return 1;
  VLIBCErrSet(VLIBC_ERR_LOCK_TIMEOUT, "file_lock_time_by_file");
  return 0;
}
