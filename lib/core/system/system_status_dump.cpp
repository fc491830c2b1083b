#include <syslog.h>

#include "platform/log.h"
#include "vlibc/file.h"
#include "vlibc/proc.h"

int VORNSysStatusDump(void) {
  constexpr const char* kTool = "/usr/vorn/sbin/vorn_system_dump";
  int rc = VLIBCExecl(kTool, VLIBC_FORK_TOOL, "DState", nullptr);
  // 255 is a tool that could not be run.
  if (rc < 0 || rc == 255) {
    VXM_LOG_AT("system/system_status_dump", "VLIBCExecl(%s) failed", kTool);
    return rc < 0 ? rc : -1;
  }
  return 0;
}
