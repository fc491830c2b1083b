/*
 * Releases the flock on a descriptor and then closes it; 1 on success, 0 with an error code set on
 * failure.
 */
#include <sys/file.h>
#include <unistd.h>

#include "vlibc/errstate.h"
#include "vlibc/lock.h"

int VLIBCFileUnlockByFile(int fd) {
  if (fd < 0) {
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, "file_unlock_by_file");
    return 0;
  }
  if (::flock(fd, LOCK_UN) != 0) {
    VLIBCErrSet(VLIBC_ERR_UNLOCK, "file_unlock_by_file");
    return 0;
  }
  if (::close(fd) != 0) {
    VLIBCErrSet(VLIBC_ERR_CLOSE, "file_unlock_by_file");
    return 0;
  }
  return 1;
}
