#include <sys/stat.h>

#include <cstring>
#include <string>

#include "platform/root.h"
#include "platform/sys.h"
#include "updater/staging.h"
#include "updater/updt_log.h"
#include "vlibc/proc.h"
#include "volume/volume.h"

namespace {
constexpr const char* kRootMount = "/tmpRoot";

bool IsDir(const char* path) {
  struct stat st;
  return vxm::sys::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}
}  // namespace

int UPDTMountRootPartition(const char* device) {
  if (!device) return -1;
  const std::string dir = vxm::ChildArg(kRootMount);
  int rc = VLIBCExecl("/bin/mkdir", VLIBC_FORK_TOOL, "-p", dir.c_str(),
                      static_cast<const char*>(nullptr));
  // mkdir -p fails only when the folder cannot be there.
  if (rc != 0 && !IsDir(kRootMount)) {
    UPDT_LOG(kSrcUtil, "fail to make directory :%s", kRootMount);
    return rc;
  }
  VORNFSInfo* info = nullptr;
  bool already =
      VORNFSInfoGet(kRootMount, &info) > 0 && info && std::strcmp(info->szDevice, device) == 0;
  VORNFSInfoFree(info);
  if (already) {
    UPDT_LOG(kSrcUtil, "already mounted. dev=%s, path=%s", device, kRootMount);
    return 0;
  }
  const std::string dev = vxm::ChildArg(device);
  rc = VLIBCExecl("/bin/mount", VLIBC_FORK_TOOL, dev.c_str(), dir.c_str(),
                  static_cast<const char*>(nullptr));
  if (rc != 0) {
    UPDT_LOG(kSrcUtil, "mount root partition failed. devPath=%s, path=%s", device, kRootMount);
    return rc;
  }
  return 0;
}
