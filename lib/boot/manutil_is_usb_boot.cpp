// Whether the machine boots from a removable device, as the kernel's
// dynamic-module flag tells.
#include <syslog.h>

#include <cstdio>

#include "boot/boot_lock.h"
#include "boot/boot_lock_internal.h"
#include "platform/io.h"
#include "platform/log.h"
#include "platform/sys.h"

int VORNManutilIsUSBBoot(void) {
  vxm::UniqueFile f(vxm::sys::fopen(vxm::boot::kDynModuleFile, "re"));
  if (!f) {
    VXM_LOG_OP(LOG_ERR, __FILE_NAME__, "failed to open %s", vxm::boot::kDynModuleFile);
    return 0;
  }
  int value = 0;
  if (std::fscanf(f.get(), "%d", &value) == EOF) {
    VXM_LOG_AT(__FILE_NAME__, "fgets failed for SZF_SYS_HAS_DYN_MODULE");
    return 0;
  }
  return value != 0 ? 1 : 0;
}
