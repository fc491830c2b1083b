#include <cstdio>

#include "vlibc/lock.h"

// No LOCK_UN: in a forked child that would release the parent's locks too.
int VLIBCFileLockTableCloseAll(void) {
  int rc = 0;
  for (VLIBCFileLockEntry* e = VLIBCFileLockTableGet(); e->bit; ++e) {
    if (e->stream && std::fclose(e->stream) != 0) rc = -1;
    e->stream = nullptr;
    e->count = 0;
    e->mode = 0;
  }
  return rc;
}
