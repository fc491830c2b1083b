// Every FIS partition saved in the patch's backup folder before the flash
// is written; the plan is recorded once all are saved.

#include <dirent.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "boot/flash_patch_info.h"
#include "boot/mtd.h"
#include "platform/io.h"
#include "platform/root.h"
#include "platform/sys.h"
#include "updater/boot/backup_record.h"
#include "updater/boot/boot_util.h"
#include "updater/boot/flash_internal.h"
#include "updater/boot/flash_update.h"
#include "updater/progress.h"
#include "updater/updater_globals.h"
#include "vlibc/proc.h"

using updt::boot::Join;

namespace {

// On eMMC the boot files are replaced before the flash is saved: their
// record stays, or a rerun would save the replaced files as the old ones.
void ClearFolder(const std::string& folder) {
  std::vector<std::string> others;
  bool record = false;
  struct stat st;
  // Entries are removed one by one only inside a folder of our own.
  const bool real = vxm::sys::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  vxm::UniqueDir dir(real ? vxm::sys::opendir(folder.c_str()) : nullptr);
  while (dirent* e = dir ? ::readdir(dir.get()) : nullptr) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    if (name == updt::boot::kBootFilesRecord)
      record = true;
    else
      others.push_back(Join(folder, name));
  }
  if (!record) others = {folder};
  for (const std::string& path : others)
    VLIBCExecl("/bin/rm", VLIBC_FORK_TOOL, "-rf", vxm::ChildArg(path).c_str(), nullptr);
}

}  // namespace

int UPDTBackupOldPartition(void* fis, int count) {
  if (!fis || count < 1) {
    UPDT_FLASH_LOG("parameter error ");
    return -1;
  }
  const std::string folder = vxm::boot::PatchPath(vxm::boot::kBackupFolder);
  std::string cmd = "/bin/rm -rf " + folder + "; /bin/mkdir -p " + folder;
  vxm::log::Syslog(LOG_ERR, "szCmd=[%s]", cmd.c_str());
  ClearFolder(folder);
  if (VLIBCExecl("/bin/mkdir", VLIBC_FORK_TOOL, "-p", vxm::ChildArg(folder).c_str(), nullptr) != 0)
    return -1;
  for (int i = 0; i < count; ++i) {
    const std::string name = VORNFISRecordName(fis, i);
    const char* device = SzUPDTGetDeviceByName(name.c_str());
    if (!device) {
      UPDT_FLASH_LOG("fail to get device path");
      return -1;
    }
    const std::string copy = Join(folder, "mtd_" + name);
    cmd = std::string("/bin/dd if=\"") + device + "\" of=\"" + copy + "\" bs=16384";
    UPDT_FLASH_LOG("command=[%s]", cmd.c_str());
    std::string in = "if=" + vxm::ChildArg(device), out = "of=" + vxm::ChildArg(copy);
    if (VLIBCExecl("/bin/dd", VLIBC_FORK_TOOL, in.c_str(), out.c_str(), "bs=16384", nullptr) != 0)
      return -1;
    UPDTProgressWrite('P', 30 + 5 * i);
  }
  return UPDTFlashPlanRecord(fis, count);
}
