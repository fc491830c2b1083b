#include "platform/sem.h"

#include <sys/ipc.h>
#include <sys/sem.h>

#include <cerrno>

#include "platform/sys.h"

namespace vxm::sem {

std::optional<int> GetOrCreate(key_t key, int mode) {
  const key_t platformKey = sys::semKey(key);
  const int id = ::semget(platformKey, 1, IPC_CREAT | IPC_EXCL | mode);
  if (id >= 0) {
    if (::semctl(id, 0, SETVAL, 1) == 0) return id;
    // Left at 0 it would read as held for ever; the next caller makes it anew.
    const int saved = errno;
    ::semctl(id, 0, IPC_RMID);
    errno = saved;
    return std::nullopt;
  }
  if (errno == EEXIST) return ::semget(platformKey, 1, mode);
  return std::nullopt;
}

}  // namespace vxm::sem
