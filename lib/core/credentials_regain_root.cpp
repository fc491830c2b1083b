#include <unistd.h>

#include "credentials_internal.h"
#include "vlibc/cred.h"

// The user first: as root the group can always be set, while a group
// raised before a refused user change would be left behind at 0.
int VLIBICredentialsRegainRoot(void) {
  if (::geteuid() != 0 && ::setresuid(-1, 0, -1) != 0) return 0;
  if (::getegid() != 0 && ::setresgid(-1, 0, -1) != 0) return 0;
  return 1;
}

namespace vlibc::cred {

bool PassGuard(const char* entry) {
  if (VLIBICredentialsRegainRoot()) return true;
  VLIBC_CRED_LOG("ERROR: You shall not pass by %s!", entry);
  return false;
}

}  // namespace vlibc::cred
