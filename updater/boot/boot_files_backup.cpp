// The boot partition's files and its checksum list saved in the volume's
// vornb@ckup before the patch replaces them.

#include <sys/stat.h>

#include <string>

#include "platform/io.h"
#include "platform/root.h"
#include "platform/sys.h"
#include "updater/boot/backup_record.h"
#include "updater/boot/boot_files.h"
#include "updater/boot/boot_util.h"
#include "updater/updater_globals.h"
#include "vlibc/cksum.h"
#include "vlibc/proc.h"

using updt::boot::Join;

int UPDTBootFilesBackup(const UPDTPatchInfo* rows, int count) {
  // vornb@ckup may hold the only copies of the files from before an
  // unfinished update, which the partition no longer has.
  if (updt::boot::BackupBarredByDamagedRecord()) return -1;
  const std::string folder = Join(gszVolumePath, kBootBackupFolder);
  // A link in the folder's place would take the copies wherever it points:
  // it goes, and the folder is made anew.
  struct stat st;
  if (vxm::sys::lstat(folder.c_str(), &st) == 0 && vxm::io::IsLink(st))
    vxm::sys::unlink(folder.c_str());
  if (VLIBCExecl("/bin/mkdir", VLIBC_FORK_TOOL, "-p", vxm::ChildArg(folder).c_str(), nullptr) !=
      0) {
    UPDT_BOOT_LOG("fail to create %s.", kBootBackupFolder);
    return -1;
  }
  for (int i = 0; i < count; ++i) {
    const UPDTPatchInfo& row = rows[i];
    if (row.fneedupdate != 1) continue;
    const std::string source = Join(kBootMountPoint, row.part);
    const std::string copy = Join(folder, row.part);
    // A copy left by an earlier update must not stand in for this one:
    // without a copy the restore removes the file instead.
    vxm::sys::unlink(copy.c_str());
    if (VLIBCExecl("/bin/cp", VLIBC_FORK_TOOL, "-f", vxm::ChildArg(source).c_str(),
                   vxm::ChildArg(copy).c_str(), nullptr) == 0)
      continue;
    if (row.frequired == 1) {
      // Going on would install files that nothing can restore.
      std::string cmd = "cp -f " + source + " " + folder;
      UPDT_BOOT_LOG("fail to backup images. %s", cmd.c_str());
      return -1;
    }
  }
  // The install rewrites the partition's checksum list; a restore of the
  // files without the list would leave a list that no longer matches them.
  const std::string list = Join(kBootMountPoint, VLIBC_CKSUM_LIST);
  const std::string listCopy = Join(folder, VLIBC_CKSUM_LIST);
  vxm::sys::unlink(listCopy.c_str());
  if (updt::boot::Exists(list) &&
      VLIBCExecl("/bin/cp", VLIBC_FORK_TOOL, "-f", vxm::ChildArg(list).c_str(),
                 vxm::ChildArg(listCopy).c_str(), nullptr) != 0) {
    std::string cmd = "cp -f " + list + " " + folder;
    UPDT_BOOT_LOG("fail to backup images. %s", cmd.c_str());
    return -1;
  }
  return 0;
}
