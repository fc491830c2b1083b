#include <sys/statfs.h>
#include <syslog.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/log.h"
#include "platform/sys.h"
#include "vlibc/errstate.h"
#include "volume/fs_mounts.h"
#include "volume/volume.h"

const char gszVornFSTypeNames[VORN_FS_TYPE_COUNT][32] = {
    "vfat",
    "ext3",
    "ext4",
    "btrfs",
    "",
    "ntfs",
    "cifs",
    "hfsplus",
    "iso9660",
    "udf",
    "glusterfs",
    "ubifs",
    "gvfs",
    "",
    "nfs",
    "",
    "",
    "",
    "exfat",
    "ext2",
    "fuse.vornquorlvfs",
    "",
    "fuse.vorndedup-fused",
};

namespace {

constexpr const char* kSrc = "fs_info_get";

// Mount types that decide the code by themselves, in the order they are
// tried.
struct TypeWord {
  const char* word;
  int code;
};
constexpr TypeWord kTypeWords[] = {
    {"ext4", VORN_FS_EXT4},
    {"fuse.glusterfs", VORN_FS_GLUSTERFS},
    {"fuse.gvfsd-fuse", VORN_FS_GVFS},
    {gszVornFSTypeNames[VORN_FS_QUORLVFS], VORN_FS_QUORLVFS},
    {"fuseblk.ntfs", VORN_FS_NTFS},
    {"fuse.ntfs", VORN_FS_NTFS},
    {"fuse.vorndedup-fused", VORN_FS_DEDUP},
};

int CodeOfTypeWord(const char* type) {
  if (!type || !*type) return -1;
  for (const auto& t : kTypeWords)
    if (std::strcmp(type, t.word) == 0) return t.code;
  return -1;
}

// statfs magic -> code; -1 when the magic is not one of ours.
int CodeOfMagic(uint32_t magic) {
  switch (magic) {
    case 0x4D44u:
      return VORN_FS_VFAT;
    case 0xEF53u:
    case 0x01021994u:
      return VORN_FS_EXT3;
    case 0x9123683Eu:
      return VORN_FS_BTRFS;
    case 0x5346544Eu:
      return VORN_FS_NTFS;
    case 0xFF534D42u:
    case 0xFE534D42u:
      return VORN_FS_CIFS;
    case 0x482Bu:
      return VORN_FS_HFSPLUS;
    case 0x9660u:
      return VORN_FS_ISO9660;
    case 0x15013346u:
      return VORN_FS_UDF;
    case 0x24051905u:
      return VORN_FS_UBIFS;
    case 0x61756673u:
      return VORN_FS_AUFS;
    case 0x6969u:
      return VORN_FS_NFS;
    case 0x2011BAB0u:
      return VORN_FS_EXFAT;
    default:
      return -1;
  }
}

bool ReadOnlyOrCorrupt(const char* opts) {
  return opts && (std::strncmp(opts, "ro", 2) == 0 || std::strstr(opts, "corrupt"));
}

void FreeAll(VORNFSInfo** slots, int count) {
  for (int i = 0; i < count; ++i) VORNFSInfoFree(slots[i]);
  std::free(slots);
}

}  // namespace

int FSInfoGetAll(const VLIBSzList* list, VORNFSInfo*** out) {
  if (!list || !out) {
    VXM_LOG_AT(kSrc, "null input found in FSInfoGetAll()");
    return -1;
  }
  *out = nullptr;
  vxm::volume::MountTable table;
  if (!table) {
    VXM_LOG_AT(kSrc, "Failed to open /proc/mounts, errno=%m");
    return -1;
  }
  const int items = list->count;
  auto** slots = static_cast<VORNFSInfo**>(std::calloc(items > 0 ? items : 1, sizeof(VORNFSInfo*)));
  if (!slots) {
    VXM_LOG_AT(kSrc, "Failed to calloc for FS_INFO pointer array");
    VLIBCErrSet(VLIBC_ERR_OUT_OF_MEMORY, kSrc);
    return -1;
  }

  int made = 0, cursor = 0;
  while (const struct mntent* ent = table.Next()) {
    if (ent->mnt_type && std::strcmp(ent->mnt_type, "aufs") == 0) continue;
    // Start where the previous match was and wrap, so that a directory named
    // twice in the list takes two different entries.
    int slot = -1;
    for (int n = 0; n < items; ++n) {
      int i = (cursor + n) % items;
      if (!slots[i] && std::strcmp(VLIBCSzListGet(list, i), ent->mnt_dir) == 0) {
        slot = i;
        break;
      }
    }
    if (slot < 0) continue;
    cursor = slot;

    auto* info = static_cast<VORNFSInfo*>(std::calloc(1, sizeof(VORNFSInfo)));
    if (!info) {
      VXM_LOG_AT(kSrc, "Failed to calloc for %s", ent->mnt_dir);
      VLIBCErrSet(VLIBC_ERR_OUT_OF_MEMORY, kSrc);
      FreeAll(slots, items);
      return -1;
    }
    slots[slot] = info;
    std::snprintf(info->szMountPoint, sizeof info->szMountPoint, "%s", VLIBCSzListGet(list, slot));
    std::snprintf(info->szDevice, sizeof info->szDevice, "%s", ent->mnt_fsname);
    info->state = ReadOnlyOrCorrupt(ent->mnt_opts) ? VORN_FS_STATE_READONLY : VORN_FS_STATE_NORMAL;
    int code = CodeOfTypeWord(ent->mnt_type);

    struct statfs st;
    if (vxm::sys::statfs(info->szMountPoint, &st) != 0) {
      VXM_LOG_AT(kSrc, "Failed to statfs %s", info->szMountPoint);
      VORNFSInfoFree(info);
      slots[slot] = nullptr;
      continue;
    }
    const uint64_t bsize = static_cast<uint64_t>(st.f_bsize);
    info->ullAvailBytes = bsize * static_cast<uint64_t>(st.f_bavail);
    info->ullTotalBytes = bsize * static_cast<uint64_t>(st.f_blocks);
    info->ullFreeNodes = static_cast<uint64_t>(st.f_ffree);
    info->ullTotalNodes = static_cast<uint64_t>(st.f_files);
    // Magic numbers are 32-bit words whatever the width of f_type.
    if (code < 0) code = CodeOfMagic(static_cast<uint32_t>(st.f_type));
    if (code < 0) {
      VORNFSInfoFree(info);
      slots[slot] = nullptr;
      continue;
    }
    info->fsType = code;
    ++made;
  }
  *out = slots;
  return made;
}

int VORNFSInfoGet(const char* path, VORNFSInfo** out) {
  if (!path || !out) {
    VXM_LOG_AT(kSrc, "bad parameter");
    return -1;
  }
  vlibc::SzList list(1024);
  if (!list || VLIBCSzListPush(list.addr(), path) < 0) {
    VXM_LOG_AT(kSrc, "FSInfoGetAll(): rgpFSInfo is NULL");
    return -1;
  }
  VORNFSInfo** slots = nullptr;
  int rc = FSInfoGetAll(list.get(), &slots);
  if (!slots) {
    VXM_LOG_AT(kSrc, "FSInfoGetAll(): rgpFSInfo is NULL");
    return rc;
  }
  *out = slots[0];
  std::free(slots);
  return rc;
}

void VORNFSInfoFree(VORNFSInfo* info) { std::free(info); }
