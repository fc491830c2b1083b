// Membership of the cluster file system and the bricks it keeps on the
// internal volumes.
#include <syslog.h>

#include <cstdlib>

#include "platform/log.h"
#include "vlibc/conf.h"
#include "vlibc/file.h"
#include "vlibc/szlist.h"
#include "volume/volume.h"

namespace {

constexpr const char* kSrc = "vornglusterfs_int";
constexpr const char* kSrcBricks = "volume_is_used_by_glusterfs";
constexpr int kIdSize = 64;

// Only a read that says "yes" can be told apart: the core reader answers
// 0 both for another value and for a file it could not read.
bool Joined() { return VLIBCFileCheckKeyValue(VLIBC_LIVE_CONF, "join_vxm_cms", "yes", 0) != 0; }

}  // namespace

int VORNGlusterConfGet(const char* key, char* value, int size) {
  if (!key) {
    VXM_LOG_AT(kSrc, "Bad Parameter");
    return -1;
  }
  if (VLIBCFileIsFile(VORN_GLUSTER_CONF) != 1) return 0;
  return VLIBCFileGetKeyValue(VORN_GLUSTER_CONF, key, value, size, 0);
}

int VORNGlusterRoleGet(void) {
  char role[8] = "";
  int rc = VORNGlusterConfGet("role", role, sizeof role);
  if (rc <= 0) return rc;
  long v = std::strtol(role, nullptr, 10);
  return v >= 1 && v <= 15 ? static_cast<int>(v) : 0;
}

int VORNGlusterNodeRoleGet(void) {
  if (!Joined()) return 0;
  char id[kIdSize] = "";
  int rc = VORNGlusterConfGet("gluster_id", id, sizeof id);
  if (rc <= 0) return rc;
  return VORNGlusterRoleGet();
}

int VORNGlusterRoleMaskTest(int mask) {
  int role = VORNGlusterNodeRoleGet();
  if (role <= 0) return role;
  return (role & mask) ? 1 : 0;
}

int VORNGlusterIsStorageNode(void) { return VORNGlusterRoleMaskTest(VORN_GLUSTER_ROLE_STORAGE); }

int VORNGlusterIdGet(char* value, int size) {
  if (!Joined()) return 0;
  int role = VORNGlusterRoleGet();
  if (role <= 0) return role;
  if (!value || size < kIdSize) {
    VXM_LOG_AT(kSrc, "Bad Parameter");
    return -1;
  }
  return VORNGlusterConfGet("gluster_id", value, size);
}

int VORNVolumeIsUsedByGlusterfs(const char* path) {
  if (!path) {
    VXM_LOG_AT(kSrcBricks, "Bad Parameter.");
    return -1;
  }
  int storage = VORNGlusterIsStorageNode();
  if (storage < 0) {
    VXM_LOG_AT(kSrcBricks, "Failed to check storage node of glusterservice.");
    return storage;
  }
  if (storage == 0) return 0;
  VORNVolumeRoot root;
  if (VORNVolumePathParseEx(path, &root) != 0) return -1;
  const bool looked = root.type == VORN_VOLUME_INTERNAL ||
                      (root.type == VORN_VOLUME_EUNIT && VLIBCSupportDualHead() == 1);
  if (!looked) return 0;
  vlibc::SzList bricks(1024);
  if (!bricks) {
    VXM_LOG_AT(kSrcBricks, "Failed to alloc list.");
    return -1;
  }
  int n = VLIBCFileEnumDir(root.szPath, "@brick", bricks.addr(), 0);
  if (n < 0) return n;
  return n > 0 ? 1 : 0;
}
