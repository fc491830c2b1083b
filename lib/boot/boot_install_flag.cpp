// The kernel's install reference count, raised and lowered with the boot
// lock when the machine boots from a removable device.
#include <fcntl.h>
#include <syslog.h>

#include "boot/boot_lock_internal.h"
#include "platform/io.h"
#include "platform/log.h"
#include "platform/sys.h"
#include "vlibc/proc.h"

namespace vxm::boot {

bool WriteInstallFlag(const char* byte, const char* word, const char* source) {
  UniqueFd fd(sys::open(kInstallFlagFile, O_RDWR | O_CLOEXEC));
  if (fd.get() < 0) {
    VXM_LOG_OP(LOG_ERR, source, "failed to open %s", kInstallFlagFile);
    return false;
  }
  if (VLIBCProcWrite(fd.get(), byte, 1) != 1) {
    VXM_LOG_OP(LOG_ERR, source, "failed to %s refcnt on %s", word, kInstallFlagFile);
    return false;
  }
  return true;
}

}  // namespace vxm::boot
