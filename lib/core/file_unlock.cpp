/*
 * Releases the calling thread's table locks selected by a bit mask; 0, or -1 when an unlock or a
 * close failed.
 */
#include <sys/file.h>

#include <cstdio>

#include "vlibc/errstate.h"
#include "vlibc/lock.h"

int VLIBCFileUnlock(unsigned int bits) {
  int rc = 0;
  for (VLIBCFileLockEntry* e = VLIBCFileLockTableGet(); e->bit; ++e) {
    if (!(bits & e->bit) || !e->stream) continue;
    // A nested hold only lowers the count; the last one unlocks.
    if (e->count > 1) {
      --e->count;
      continue;
    }
    if (::flock(fileno(e->stream), LOCK_UN) != 0) {
      VLIBCErrSet(VLIBC_ERR_UNLOCK, "file_unlock");
      rc = -1;
    }
    if (std::fclose(e->stream) != 0) rc = -1;
    e->stream = nullptr;
    e->count = 0;
    e->mode = 0;
  }
  return rc;
}
