#include <string>

#include "platform/root.h"
#include "updater/updt_cmd.h"
#include "updater/updt_log.h"
#include "vlibc/proc.h"

int UPDTMoveFile(const char* source, const char* destination) {
  if (!source || !destination) return -1;
  const std::string from = vxm::ChildArg(source), to = vxm::ChildArg(destination);
  if (VLIBCExecl("/bin/mv", VLIBC_FORK_TOOL, "-f", from.c_str(), to.c_str(),
                 static_cast<const char*>(nullptr)) != 0) {
    UPDT_LOG(kSrcUtil, "mv %s %s failed\n", source, destination);
    return -1;
  }
  return 0;
}
