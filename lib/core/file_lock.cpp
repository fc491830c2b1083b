#include <fcntl.h>
#include <sys/file.h>

#include <cstdio>

#include "file_lock_internal.h"
#include "platform/sys.h"
#include "vlibc/errstate.h"
#include "vlibc/lock.h"

namespace {

constexpr unsigned int kOperationBits = 0xF;

enum class Pass { kAllHeld, kRetry, kRefused };

// One walk over the requested entries in table order. Whatever it took is
// given back unless every entry ends up held.
Pass TakeOnce(VLIBCFileLockEntry* table, unsigned int wanted, int operation) {
  unsigned int touched = 0;
  unsigned int held = 0;
  for (VLIBCFileLockEntry* e = table; e->bit; ++e) {
    if (!(wanted & e->bit)) continue;
    if (e->stream) {
      ++e->count;
      touched |= e->bit;
      // A shared hold cannot serve an exclusive request, whether either
      // side asked to block or not; waiting would only wait on ourselves.
      if ((operation & LOCK_EX) && !(e->mode & LOCK_EX)) {
        VLIBCFileUnlock(touched);
        return Pass::kRefused;
      }
      held |= e->bit;
      continue;
    }
    vlibc::lock::UniqueFd fd(vxm::sys::open(e->path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.get() < 0) continue;
    FILE* stream = ::fdopen(fd.get(), "r");
    if (!stream) continue;
    fd.release();
    e->stream = stream;
    e->count = 1;
    touched |= e->bit;
    if (::flock(fileno(stream), operation) != 0) break;
    e->mode = operation;
    held |= e->bit;
  }
  if (held == wanted) return Pass::kAllHeld;
  VLIBCFileUnlock(touched);
  return Pass::kRetry;
}

}  // namespace

int VLIBCFileLock(unsigned int request, int timeout) {
  if (VLIBCFileLockCheckDir() != 0) return -1;
  VLIBCFileLockEntry* table = VLIBCFileLockTableGet();
  const unsigned int wanted = request & ~kOperationBits;
  const int operation = static_cast<int>(request & kOperationBits);
  Pass last = Pass::kRetry;
  vlibc::lock::RetryPasses(timeout, [&] {
    last = TakeOnce(table, wanted, operation);
    return last != Pass::kRetry;
  });
  if (last == Pass::kAllHeld) return 0;
  VLIBCErrSet(VLIBC_ERR_LOCK_TIMEOUT, "file_lock");
  return -1;
}
