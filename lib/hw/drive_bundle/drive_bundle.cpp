// The bundle drives and bundle SSDs among the machine's disks.
#include <cstdlib>

#include "hw/disk/disk_internal.h"

namespace {

constexpr const char* kSrcEnum = "drive_bundle/drive_bundle_disk_enum";
constexpr const char* kSrcSsd = "drive_bundle/ssd_bundle_is_bundle_ssd";
// Internal, expansion unit, M.2 and cache, system disk.
constexpr int32_t kBundleContainers = 0xA3;

// Predicates of the list filter: non-zero drops the disk. A disk whose
// test fails is left out, not the whole list.
int NotBundleSsd(const VORNDiskInfoList* node) {
  const int answer = VORNDiskIsBundleSsd(node->pInfo->path);
  if (answer < 0)
    VXM_LOG_SRC(LOG_ERR, kSrcEnum, "Failed to check if %s is bundle ssd", node->pInfo->path);
  return answer != 1;
}

int NotBundleDrive(const VORNDiskInfoList* node) {
  const int answer = VORNDiskIsVornimax(node->pInfo->path);
  if (answer < 0)
    VXM_LOG_SRC(LOG_ERR, kSrcEnum, "Failed to check if %s is bundle drive", node->pInfo->path);
  return answer != 1;
}

}  // namespace

// On a positive count the caller owns *ppList and releases it with VORNDriveBundleDiskEnumFree;
// with 0 or a negative result *ppList is not written. A kind other than the two tested below gets
// the list with only the first filter applied.
int VORNDriveBundleDiskEnum(VORNDiskInfoList** ppList, int kind) {
  if (!ppList) {
    VXM_LOG_SRC(LOG_ERR, kSrcEnum, "Invalid input arguments");
    return -1;
  }
  // A local variable because the filter holds a pointer to it, so it must outlive the
  // VORNDiskInfoEnum call.
  int32_t containers = kBundleContainers;
  const VORNDiskEnumFilter filter{&containers};
  VORNDiskInfoList* list = nullptr;
  int count = VORNDiskInfoEnum(&filter, &list);
  if (count < 0) {
    VXM_LOG_SRC(LOG_ERR, kSrcEnum, "Failed to enum all disk");
    return count;
  }
  // Each filter returns the new count, and the next runs only while disks remain. Of six disks,
  // one dropped here and three by NotBundleSsd leave a count of 2.
  if (count > 0) count = VORNDiskInfoListFilter(&list, VORNDiskInfoNodeIsSysd);
  if (count > 0 && kind == VORN_BUNDLE_SSD) count = VORNDiskInfoListFilter(&list, NotBundleSsd);
  if (count > 0 && kind == VORN_BUNDLE_DRIVE) count = VORNDiskInfoListFilter(&list, NotBundleDrive);
  // A filter's negative result ends here too and is reported as 0, unlike a failed enumeration,
  // whose code is passed on above.
  if (count <= 0 || !list) {
    VORNDriveBundleDiskEnumFree(list);
    return 0;
  }
  *ppList = list;
  return count;
}

int VORNDriveBundleDiskEnumType1(VORNDiskInfoList** ppList) {
  return VORNDriveBundleDiskEnum(ppList, VORN_BUNDLE_SSD);
}

int VORNDriveBundleDiskEnumType3(VORNDiskInfoList** ppList) {
  return VORNDriveBundleDiskEnum(ppList, VORN_BUNDLE_DRIVE);
}

int VORNDiskIsBundleSsd(const char* szDevPath) {
  if (!szDevPath) {
    VXM_LOG_SRC(LOG_ERR, kSrcSsd, "Invalid input parameters");
    return -1;
  }
  char value[32];
  const int cached =
      VORNDiskGetAttrStrFromCache(szDevPath, VORN_CACHE_IS_BUNDLE_SSD, value, sizeof value);
  if (cached < 0) {
    VXM_LOG_SRC(LOG_ERR, kSrcSsd, "Failed to get is bundle ssd from cache");
    return -1;
  }
  // A positive answer means no cached value, so the disk is examined directly. Otherwise only the
  // number 1 counts as yes; text without a number parses as 0.
  if (cached > 0) return VORNSsdBundleIsBundleSsd(szDevPath);
  return std::strtol(value, nullptr, 10) == 1 ? 1 : 0;
}

// Works the answer out without the cached flag, in steps that each can end it: the disk must be an
// SSD, be listed as supported, and have a bundle entry in the attribute database.
int VORNSsdBundleIsBundleSsd(const char* szDevPath) {
  if (!szDevPath) {
    VXM_LOG_SRC(LOG_ERR, kSrcSsd, "Invalide input parameters");
    return -1;
  }
  const int ssd = VORNDiskIsSSD(szDevPath);
  if (ssd < 0) {
    VXM_LOG_SRC(LOG_ERR, kSrcSsd, "Failed to check if %s is ssd", szDevPath);
    return -1;
  }
  if (ssd == 0) return 0;
  if (VORNDiskCompatibilityGetCurrent(szDevPath, 1) != VORN_DISK_COMPAT_SUPPORT) return 0;
  // Must start as null, because VORNDriveBundleModelConfGet refuses a pointer that is already set.
  VORNDriveBundleModelConf* conf = nullptr;
  const int rc = VORNDriveBundleModelConfGet(szDevPath, &conf);
  // Only the return code matters here, so the configuration is released at once, whatever the
  // outcome.
  VORNDriveBundleModelConfFree(&conf);
  if (rc < 0) {
    VXM_LOG_SRC(LOG_ERR, kSrcSsd, "Failed to get model conf for %s", szDevPath);
    return -1;
  }
  // Codes 1 (not a bundle model) and 2 (model not in the database) both become a plain no.
  return rc == 0 ? 1 : 0;
}
