#include "updater/recovery.h"
#include "updater/updt_log.h"
#include "vlibc/file.h"
#include "vlibc/proc.h"

namespace {
int Dump() {
  int r = VORNSysStatusDump();
  if (r != 0) UPDT_LOG(kSrcUtil, "VORNSysStatusDump() failed");
  return r;
}
}  // namespace

int VORNSyncCmd(int flag) {
  int r;
  if (flag == 1 && (r = Dump()) != 0) return r;
  r = VLIBCExecl("/bin/sync", VLIBC_FORK_TOOL, static_cast<const char*>(nullptr));
  if (r != 0) {
    UPDT_LOG(kSrcUtil, "VLIBCExecl(%s)i failed", "/bin/sync");
    return r < 0 ? r : -r;
  }
  if (flag == 1 && (r = Dump()) != 0) return r;
  return 0;
}
