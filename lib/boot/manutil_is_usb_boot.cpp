// Whether the machine boots from a removable device, as the kernel's
// dynamic-module flag tells.
#include <syslog.h>

#include <cstdio>

#include "boot/boot_lock.h"
#include "boot/boot_lock_internal.h"
#include "platform/io.h"
#include "platform/log.h"
#include "platform/sys.h"

using vxm::log::Syslog;

int VORNManutilIsUSBBoot(void) {
  vxm::UniqueFile f(vxm::sys::fopen(vxm::boot::kDynModuleFile, "re"));
  if (!f) {
    Syslog(LOG_ERR, "%s(%d): failed to open %s", __FILE_NAME__, __LINE__,
           vxm::boot::kDynModuleFile);
    return 0;
  }
  int value = 0;
  if (std::fscanf(f.get(), "%d", &value) == EOF) {
    Syslog(LOG_ERR, "%s:%d fgets failed for SZF_SYS_HAS_DYN_MODULE", __FILE_NAME__, __LINE__);
    return 0;
  }
  return value != 0 ? 1 : 0;
}
