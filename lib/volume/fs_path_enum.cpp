#include <syslog.h>

#include <cstring>

#include "platform/log.h"
#include "volume/fs_mounts.h"
#include "volume/volume.h"

namespace {
constexpr const char* kSrc = "fs_path_enum";

bool Keep(const VORNFSPathFilter* filter, const struct mntent* ent) {
  if (!filter) return true;
  if (filter->szPrefix && !vxm::volume::StartsWith(ent->mnt_dir, filter->szPrefix)) return false;
  if (filter->flags == 0) return true;
  const char* opts = ent->mnt_opts ? ent->mnt_opts : "";
  return (std::strncmp(opts, "ro", 2) == 0 && (filter->flags & VORN_FS_PATH_RO)) ||
         (std::strncmp(opts, "rw", 2) == 0 && (filter->flags & VORN_FS_PATH_RW));
}
}  // namespace

int VORNFSPathEnum(const VORNFSPathFilter* filter, VLIBSzList** list) {
  if (!list || !*list) {
    VXM_LOG_SRC(LOG_DEBUG, kSrc, "bad parameter");
    return -1;
  }
  vxm::volume::MountTable table;
  if (!table) {
    VXM_LOG_SRC(LOG_DEBUG, kSrc, "Failed to open /proc/mounts, errno=%m");
    return -1;
  }
  while (const struct mntent* ent = table.Next()) {
    if (ent->mnt_type && std::strcmp(ent->mnt_type, "aufs") == 0) continue;
    if (!Keep(filter, ent)) continue;
    if (VLIBCSzListPush(list, ent->mnt_dir) < 0) return -1;
  }
  return 0;
}
