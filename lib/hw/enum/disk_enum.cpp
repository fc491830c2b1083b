// Disk records of every kind the caller asks for, read directly or from
// the snapshot that the hardware daemon's saves keep in /tmp.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "core/file_regular.h"
#include "hw/disk/disk_internal.h"
#include "platform/io.h"
#include "platform/sys.h"
#include "vlibc/conf.h"
#include "vlibc/errstate.h"
#include "vlibc/proc.h"

namespace {

constexpr const char* kSrc = "disk/disk_info_enum";
constexpr const char* kSrcPush = "disk/disk_list_push";
constexpr size_t kRecordSize = 312;

struct Kind {
  int portType;
  int32_t bit;
};
// The direct enumeration's order.
constexpr Kind kEnumOrder[] = {
    {VORN_PORT_INTERNAL, VORN_CONTAINER_INTERNAL},
    {VORN_PORT_EUNIT, VORN_CONTAINER_EUNIT},
    {VORN_PORT_M2, VORN_CONTAINER_M2},
    {VORN_PORT_USB, VORN_CONTAINER_USB},
    {VORN_PORT_ESATA, VORN_CONTAINER_ESATA},
    {VORN_PORT_SYSD, VORN_CONTAINER_SYSD},
};
constexpr int kSaveOrder[] = {VORN_PORT_INTERNAL, VORN_PORT_EUNIT, VORN_PORT_M2,
                              VORN_PORT_SYSD,     VORN_PORT_USB,   VORN_PORT_ESATA};

struct ListFree {
  void operator()(VORNDiskInfoList* l) const { VORNDriveBundleDiskEnumFree(l); }
};
using ListPtr = std::unique_ptr<VORNDiskInfoList, ListFree>;

bool Sleeps(const VORNDiskNameNode* list, const char* path) {
  for (; list; list = list->next)
    if (std::strcmp(list->path, path) == 0) return true;
  return false;
}

int Temperature(const VORNDiskInfo& info, int portType, const VORNDiskHibernationFilter* filter) {
  if (VLIBCIsVirtualPlatform() == 1) return 0;
  if (filter) {
    if (filter->skipAll == 1) return 0;
    if (portType == VORN_PORT_EUNIT && Sleeps(filter->unitDisks, info.path)) return 0;
  }
  if (portType == VORN_PORT_USB || portType == VORN_PORT_OTHER) return 0;
  return VORNDiskTemperatureGet(info.path);
}

void PutInt(uint8_t* at, int32_t v) { std::memcpy(at, &v, sizeof v); }
int32_t GetInt(const uint8_t* at) {
  int32_t v;
  std::memcpy(&v, at, sizeof v);
  return v;
}

// A record of the snapshot file; the integers in the machine's order.
void Encode(const VORNDiskInfo& info, uint8_t* r) {
  std::memset(r, 0, kRecordSize);
  PutInt(r + 0, info.index);
  PutInt(r + 4, info.slot);
  PutInt(r + 8, info.container);
  PutInt(r + 12, info.unit);
  PutInt(r + 16, info.partition);
  std::memcpy(r + 20, info.name, sizeof info.name);
  std::memcpy(r + 36, info.path, sizeof info.path);
  std::memcpy(r + 164, info.model, sizeof info.model);
  std::memcpy(r + 296, &info.size, sizeof info.size);
  PutInt(r + 304, info.temperature);
  PutInt(r + 308, info.logicalBlockSize);
}

void Decode(const uint8_t* r, VORNDiskInfo* info) {
  info->index = GetInt(r + 0);
  info->slot = GetInt(r + 4);
  info->container = GetInt(r + 8);
  info->unit = GetInt(r + 12);
  info->partition = GetInt(r + 16);
  std::memcpy(info->name, r + 20, sizeof info->name);
  std::memcpy(info->path, r + 36, sizeof info->path);
  std::memcpy(info->model, r + 164, sizeof info->model);
  // A text that fills its field would run into the next one.
  info->name[sizeof info->name - 1] = '\0';
  info->path[sizeof info->path - 1] = '\0';
  info->model[sizeof info->model - 1] = '\0';
  std::memcpy(&info->size, r + 296, sizeof info->size);
  info->temperature = GetInt(r + 304);
  info->logicalBlockSize = GetInt(r + 308);
}

// The records of the snapshot whose kinds the mask asks for (every kind
// without a mask), in file order. -1 on a read error; `count` tells how
// many records the file holds.
int ReadSnapshot(FILE* f, const int32_t* mask, size_t count, VORNDiskInfoList** out) {
  VORNDiskInfoList* raw = nullptr;
  ListPtr list;
  int taken = 0;
  for (size_t i = 0; i < count; ++i) {
    uint8_t r[kRecordSize];
    if (std::fread(r, kRecordSize, 1, f) != 1) {
      VXM_LOG_SRC(LOG_ERR, kSrc, "fread fail");
      return -1;
    }
    const int32_t container = GetInt(r + 8);
    if (mask && !(container & *mask)) continue;
    auto* info = static_cast<VORNDiskInfo*>(std::calloc(1, sizeof(VORNDiskInfo)));
    if (!info) {
      VXM_LOG_SRC(LOG_ERR, kSrc, "fread fail");
      return -1;
    }
    Decode(r, info);
    info->erasing = VORNDiskIsSecureErasing(info->path) == 1 ? 1 : 0;
    raw = list.release();
    VORNDiskListPush(&raw, info);
    list.reset(raw);
    ++taken;
  }
  *out = list.release();
  return taken;
}

}  // namespace

void VORNDiskListPush(VORNDiskInfoList** ppHead, VORNDiskInfo* pInfo) {
  if (!ppHead || !pInfo) return;
  auto* node = static_cast<VORNDiskInfoList*>(std::calloc(1, sizeof(VORNDiskInfoList)));
  if (!node) {
    VXM_LOG_SRC(LOG_ERR, kSrcPush, "Failed to allocate, errno=%m");
    return;
  }
  node->pInfo = pInfo;
  VORNDiskInfoList** tail = ppHead;
  while (*tail) tail = &(*tail)->next;
  *tail = node;
}

VORNDiskInfoList* VORNDriveBundleDiskEnumFree(VORNDiskInfoList* pList) {
  while (pList) {
    VORNDiskInfoList* next = pList->next;
    VORNDiskInfoFree(pList->pInfo);
    std::free(pList);
    pList = next;
  }
  return nullptr;
}

int VORNDiskInfoListFilter(VORNDiskInfoList** ppHead, int (*pDrop)(const VORNDiskInfoList*)) {
  if (!ppHead || !pDrop || !*ppHead) return 0;
  int kept = 0;
  for (VORNDiskInfoList** at = ppHead; *at;) {
    VORNDiskInfoList* node = *at;
    if (pDrop(node)) {
      *at = node->next;
      VORNDiskInfoFree(node->pInfo);
      std::free(node);
    } else {
      ++kept;
      at = &node->next;
    }
  }
  return kept;
}

int VORNDiskInfoNodeIsSysd(const VORNDiskInfoList* pNode) {
  if (!pNode || !pNode->pInfo) return 1;
  return VORNDiskSysdCheck(pNode->pInfo->path) < 2 ? 1 : 0;
}

int DiskInfoEnumByPortType(VORNDiskInfoList** ppHead, int portType,
                           const VORNDiskHibernationFilter* pFilter) {
  if (!ppHead) return -1;
  if (portType == VORN_PORT_EUNIT && VORNEBoxIsSupported() != 1 && VLIBCSupportSAS() != 1) return 0;
  vlibc::SzList names(1024);
  if (!names || VORNExternalDiskPortEnum(portType, names.addr()) != 0) {
    VXM_LOG_SRC(LOG_ERR, kSrc, "unable to enum internal sata devices, errno=0x%X", VLIBCErrGet());
    return -1;
  }
  if (portType == VORN_PORT_INTERNAL && names.count() == 0) {
    return VLIBCRootOnIsolatedDisk() == 1 || VLIBCSupportUsbStation() == 1 ||
                   VLIBCSupportDualHead() == 1
               ? 0
               : -1;
  }
  int count = 0;
  for (int i = 0; i < names.count(); ++i) {
    VORNDiskInfo* info = nullptr;
    if (DiskInfoRead(names[i], &info) < 0 || !info) {
      VXM_LOG_SRC(LOG_ERR, kSrc, "Failed to get disk information %s", names[i]);
      continue;
    }
    info->temperature = Temperature(*info, portType, pFilter);
    VORNDiskListPush(ppHead, info);
    ++count;
  }
  return count;
}

int DiskInfoEnum(const VORNDiskEnumFilter* pFilter, VORNDiskInfoList** ppList) {
  if (!ppList) {
    VXM_LOG_SRC(LOG_ERR, kSrc, "bad parameters");
    return -1;
  }
  const int32_t* mask = pFilter ? pFilter->pContainerMask : nullptr;
  VORNDiskInfoList* raw = nullptr;
  int total = 0;
  bool failed = false;
  for (const Kind& kind : kEnumOrder) {
    if (mask && !(*mask & kind.bit)) continue;
    const int n = DiskInfoEnumByPortType(&raw, kind.portType, nullptr);
    if (n < 0)
      failed = true;
    else
      total += n;
  }
  if (failed) {
    VORNDriveBundleDiskEnumFree(raw);
    return -1;
  }
  *ppList = raw;
  return total;
}

int VORNDiskInfoEnum(const VORNDiskEnumFilter* pFilter, VORNDiskInfoList** ppList) {
  if (!ppList) {
    VXM_LOG_SRC(LOG_ERR, kSrc, "Bad parameters");
    return -1;
  }
  auto direct = [&](const char* failure) {
    const int rc = DiskInfoEnum(pFilter, ppList);
    if (rc < 0) VXM_LOG_SRC(LOG_ERR, kSrc, "%s", failure);
    return rc;
  };
  constexpr const char* kCountZero =
      "SZF_ENUM_DETAIL_LIST disk count is 0, and try to diskInfoEnum failed";
  if (VLIBCProcIsProcAlive("envmd") != 1) return direct("DiskInfoEnum failed");
  size_t count = 0;
  VORNDiskInfoList* list = nullptr;
  int taken = 0;
  {
    vxm::UniqueFile f(vlibc::file::OpenRegularStream(SZF_ENUM_DETAIL_LIST));
    if (!f) return direct("can't find enumlist_det, try to diskInfoEnum failed");
    struct stat st;
    if (::fstat(fileno(f.get()), &st) == 0 && st.st_size > 0)
      count = static_cast<size_t>(st.st_size) / kRecordSize;
    if (count == 0) {
      f.reset();
      return direct(kCountZero);
    }
    taken = ReadSnapshot(f.get(), pFilter ? pFilter->pContainerMask : nullptr, count, &list);
  }
  if (taken < 0) return -1;
  if (taken == 0) return direct(kCountZero);
  *ppList = list;
  return taken;
}

int DiskInfoCacheRecordWrite(FILE* pStream, const VORNDiskInfo* pInfo) {
  if (!pStream || !pInfo) return -1;
  uint8_t r[kRecordSize];
  Encode(*pInfo, r);
  return std::fwrite(r, kRecordSize, 1, pStream) == 1 ? 0 : -1;
}

int VORNDiskInfoEnumSave(const VORNDiskHibernationFilter* pFilter) {
  VORNDiskInfoList* raw = nullptr;
  bool failed = false;
  for (int type : kSaveOrder)
    if (DiskInfoEnumByPortType(&raw, type, pFilter) < 0) failed = true;
  ListPtr list(raw);
  if (failed) return -1;
  // Written under a name of its own, renamed over the snapshot only when
  // whole: a reader sees the old snapshot or the new one.
  vxm::io::ReplaceFile file(SZF_ENUM_DETAIL_LIST);
  bool ok = static_cast<bool>(file);
  for (const VORNDiskInfoList* n = list.get(); ok && n; n = n->next) {
    uint8_t r[kRecordSize];
    Encode(*n->pInfo, r);
    ok = vxm::io::WriteAll(file.fd(), r, sizeof r);
  }
  if (ok && file.Commit(vxm::io::ReplaceOptions().Mode(0644))) return 0;
  if (file.failed() == vxm::io::ReplaceFile::Step::kRename)
    VXM_LOG_SRC(LOG_WARNING, kSrc, "Failed to rename %s into %s.", file.tempPath().c_str(),
                SZF_ENUM_DETAIL_LIST);
  else
    VXM_LOG_SRC(LOG_ERR, kSrc, "fail to save enumlist, device is busy....\n");
  return -1;
}
