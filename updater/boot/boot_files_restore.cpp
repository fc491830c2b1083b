#include <string>

#include "platform/root.h"
#include "platform/sys.h"
#include "updater/boot/boot_files.h"
#include "updater/boot/boot_util.h"
#include "updater/updater_globals.h"
#include "vlibc/proc.h"

using updt::boot::Join;

int UPDTBootFilesRestore(const UPDTPatchInfo* rows, int count) {
  int result = 0;
  for (int i = 0; i < count; ++i) {
    const UPDTPatchInfo& row = rows[i];
    if (row.fneedupdate != 1) {
      UPDT_BOOT_LOG("Skip restoring [%s]", row.part);
      continue;
    }
    UPDT_BOOT_LOG("Restoring [%s]", row.part);
    const std::string copy = Join(Join(gszVolumePath, kBootBackupFolder), row.part);
    const std::string target = Join(kBootMountPoint, row.part);
    int rc;
    if (updt::boot::Exists(copy)) {
      rc = VLIBCExecl("/bin/cp", VLIBC_FORK_TOOL, "-f", vxm::ChildArg(copy).c_str(),
                      vxm::ChildArg(target).c_str(), nullptr);
      UPDT_BOOT_LOG("Copying file [%s] as [%s], result[%d]", copy.c_str(), target.c_str(), rc);
    } else {
      rc = vxm::sys::unlink(target.c_str());
      UPDT_BOOT_LOG("Removing file [%s], result[%d]", target.c_str(), rc);
    }
    if (rc != 0) {
      UPDT_BOOT_LOG("Restore [%s] fail, remove it from vornboot", row.part);
      result = -1;
    }
  }
  return result;
}
