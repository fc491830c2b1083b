// The system's host name without its domain, read under the host-name lock.
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "ha/ha_internal.h"
#include "vlibc/errstate.h"
#include "vlibc/lock.h"

namespace ha {
namespace {
// The error state keeps this pointer.
constexpr char kSrc[] = "ha_net_lnx_get_hostname";
}  // namespace

int SystemHostname(char* buf) {
  if (VLIBCFileLock(VLIBC_LOCK_HOST | VLIBC_LOCK_SH, 5) != 0) {
    VLIBCErrSet(VLIBC_ERR_LOCK_TIMEOUT, kSrc);
    return -1;
  }
  struct Unlock {
    ~Unlock() { VLIBCFileUnlock(VLIBC_LOCK_HOST); }
  } unlock;
  char name[HA_HOSTNAME_SIZE + 1] = {};
  errno = 0;
  if (::gethostname(name, HA_HOSTNAME_SIZE) != 0 || errno == ENAMETOOLONG ||
      name[HA_HOSTNAME_SIZE - 1] != '\0') {
    VLIBCErrSet(VLIBC_ERR_SYSCALL, kSrc);
    return -1;
  }
  if (char* dot = std::strchr(name, '.')) *dot = '\0';
  std::memcpy(buf, name, std::strlen(name) + 1);
  return buf[0] ? 1 : 0;
}

}  // namespace ha
