// The boot partition's files, and the checksum list that describes them,
// put back from vornb@ckup.

#include <string>

#include "platform/root.h"
#include "platform/sys.h"
#include "updater/boot/boot_files.h"
#include "updater/boot/boot_util.h"
#include "updater/updater_globals.h"
#include "vlibc/cksum.h"
#include "vlibc/proc.h"

using updt::boot::Join;

namespace {

// Puts one backed-up file back, or removes the target when there is no copy.
int RestoreOne(const char* part, bool removeWithoutCopy) {
  UPDT_BOOT_LOG("Restoring [%s]", part);
  const std::string copy = Join(Join(gszVolumePath, kBootBackupFolder), part);
  const std::string target = Join(kBootMountPoint, part);
  int rc = 0;
  if (updt::boot::Exists(copy)) {
    rc = VLIBCExecl("/bin/cp", VLIBC_FORK_TOOL, "-f", vxm::ChildArg(copy).c_str(),
                    vxm::ChildArg(target).c_str(), nullptr);
    UPDT_BOOT_LOG("Copying file [%s] as [%s], result[%d]", copy.c_str(), target.c_str(), rc);
  } else if (removeWithoutCopy) {
    rc = vxm::sys::unlink(target.c_str());
    UPDT_BOOT_LOG("Removing file [%s], result[%d]", target.c_str(), rc);
  }
  if (rc != 0) UPDT_BOOT_LOG("Restore [%s] fail, remove it from vornboot", part);
  return rc;
}

}  // namespace

int UPDTBootFilesRestore(const UPDTPatchInfo* rows, int count) {
  int result = 0;
  bool restored = false;
  for (int i = 0; i < count; ++i) {
    const UPDTPatchInfo& row = rows[i];
    if (row.fneedupdate != 1) {
      UPDT_BOOT_LOG("Skip restoring [%s]", row.part);
      continue;
    }
    restored = true;
    if (RestoreOne(row.part, true) != 0) result = -1;
  }
  // The list goes back with the files it describes; without a saved copy
  // (a group update takes none) the partition keeps the list it has.
  if (restored && RestoreOne(VLIBC_CKSUM_LIST, false) != 0) result = -1;
  return result;
}
