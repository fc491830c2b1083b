#include <string>

#include "platform/root.h"
#include "updater/staging.h"
#include "updater/updater_globals.h"
#include "vlibc/proc.h"

int UPDTUmount(const char* mountPoint) {
  if (!mountPoint) return -1;
  const std::string arg = vxm::ChildArg(mountPoint);
  // The installation environment has no recursive unmount.
  return VLIBCExecl("/bin/umount", VLIBC_FORK_TOOL, gblNetworkInstall ? "-f" : "-R", arg.c_str(),
                    static_cast<const char*>(nullptr));
}
