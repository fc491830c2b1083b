#include <sys/stat.h>

#include <string>

#include "platform/root.h"
#include "platform/sys.h"
#include "updater/staging.h"
#include "updater/updater_globals.h"
#include "updater/updt_log.h"
#include "vlibc/proc.h"

void UPDTCleanUpgradeFiles(void) {
  const std::string vol = gszVolumePath;
  // checksum.vorn goes too: it describes an archive that is no longer there.
  for (const char* name : {"VornUpgrade.tar", "VornUpgrade.tar.gz", "VornUpgradeIndexdb.txz",
                           "VornUpgradeVornhdpackImg.txz", "checksum.vorn"}) {
    const std::string path = vol + "/" + name;
    struct stat st;
    if (vxm::sys::lstat(path.c_str(), &st) != 0) continue;
    if (vxm::sys::unlink(path.c_str()) != 0)
      UPDT_LOG(kSrcUtil, "unlink %s fail [%m]", path.c_str());
  }
  for (const char* name : {"VornUpgradePackages", "sas_fw_upgrade_tool"}) {
    const std::string path = vol + "/" + name;
    const std::string arg = vxm::ChildArg(path);
    if (VLIBCExeclDetached("/bin/rm", "-rf", arg.c_str(), static_cast<const char*>(nullptr)) != 0)
      UPDT_LOG(kSrcUtil, "remove %s fail [%m]", path.c_str());
  }
}
