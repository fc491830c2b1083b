// Volume records: what the volume table says about a volume joined with
// what its file system says.
#include <syslog.h>

#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/log.h"
#include "vlibc/errstate.h"
#include "volume/volume.h"
#include "volume/volume_internal.h"

namespace {

constexpr const char* kSrcLib = "volume_internal_lib";
constexpr const char* kSrcInternal = "volume_mount_vol_info_enum";
constexpr const char* kSrcAll = "volume_mount_vol_all_enum";

constexpr int kInternalMask = VORN_VOLTAB_LOC_INTERNAL | VORN_VOLTAB_LOC_EUNIT;
constexpr int kExternalMask = VORN_VOLTAB_LOC_USB | VORN_VOLTAB_LOC_ESATA;

template <size_t N>
bool Fits(const char (&)[N], const char* s) {
  return std::strlen(s) < N;
}

// As much of s as the field holds, with its terminator.
template <size_t N>
void CopyCut(char (&dst)[N], const char* s) {
  const size_t n = ::strnlen(s, N - 1);
  std::memcpy(dst, s, n);
  dst[n] = '\0';
}

// Internal volumes holding bricks or marked with attribute bit 2 are left
// to callers that ask for them.
bool Wanted(const VORNVolumeTableRow* row, int flags) {
  if (!(row->location & kInternalMask)) return true;
  const char* mp = row->szMountPoint;
  if (!(flags & VORN_VOLUME_ENUM_GLUSTER) && VORNVolumeIsUsedByGlusterfs(mp) == 1) return false;
  int attr = 1;
  if (VORNVolumeAttributeGet(mp, &attr) < 0) {
    VXM_LOG_AT(kSrcLib, "Failed to get volume attribute over [%s]", mp);
    return false;
  }
  return (flags & VORN_VOLUME_ENUM_ATTR2) || !(attr & 2);
}

enum class Filled { kRecord, kNone, kFailed };

// Fills a record from its row. A row that is no volume path means the
// table cannot be trusted: the caller fails.
Filled Fill(const VORNVolumeTableRow* row, VORNVolumeInfo* rec) {
  const char* mp = row->szMountPoint;
  // Callers use the mount point as a path: a cut one would name another
  // folder.
  if (!Fits(rec->szMountPoint, mp)) {
    VXM_LOG_AT(kSrcLib, "Mount point too long for the volume record: %s", mp);
    return Filled::kNone;
  }
  VORNVolumePathId id;
  if (VORNVolumePathParse(mp, &id) < 1) {
    VXM_LOG_AT(kSrcLib, "Failed to parse volume path: %s", mp);
    return Filled::kFailed;
  }
  VORNFSInfo* fs = nullptr;
  if (VORNFSInfoGet(mp, &fs) < 0) {
    VXM_LOG_AT(kSrcLib, "Failed to get file system information: %s", mp);
  }
  rec->number = id.number;
  rec->type = id.type;
  rec->containerType = row->containerType;
  if (!Fits(rec->szDevice, row->szDevPath)) {
    VXM_LOG_AT(kSrcLib, "Device path cut in the volume record: %s", row->szDevPath);
  }
  CopyCut(rec->szDevice, row->szDevPath);
  CopyCut(rec->szMountPoint, mp);
  rec->mounted = fs ? 1 : 0;
  rec->fsType = fs ? fs->fsType : -1;
  if (fs) {
    rec->ullAvailBytes = fs->ullAvailBytes;
    rec->ullTotalBytes = fs->ullTotalBytes;
    rec->writable =
        row->status != VORN_VOLTAB_STATUS_CRASHED && fs->state != VORN_FS_STATE_READONLY ? 1 : 0;
  }
  VORNFSInfoFree(fs);
  return Filled::kRecord;
}

// Table rows chosen by location, most recently read first; nullptr with
// `ok` false when the table could not be read.
VORNVolumeTableRow* RowsAt(int mask, bool* ok) {
  VORNVolumeTableFilter filter{VORNVolumeLocationFilter, reinterpret_cast<intptr_t>(&mask)};
  VORNVolumeTableRow* rows = nullptr;
  *ok = VORNVolumeTableEnum(&rows, &filter) == 0;
  return rows;
}

// Exchange sort by number: each later record with a smaller number trades
// places with the one at the current position.
VORNVolumeInfo* SortByNumber(VORNVolumeInfo* list) {
  std::vector<VORNVolumeInfo*> recs;
  for (; list; list = list->pNext) recs.push_back(list);
  for (size_t i = 0; i < recs.size(); ++i)
    for (size_t j = i + 1; j < recs.size(); ++j)
      if (recs[j]->number < recs[i]->number) std::swap(recs[i], recs[j]);
  VORNVolumeInfo* head = nullptr;
  for (size_t i = recs.size(); i-- > 0;) {
    recs[i]->pNext = head;
    head = recs[i];
  }
  return head;
}

}  // namespace

VORNVolumeInfo* VORNVolumeInfoListFree(VORNVolumeInfo* list) {
  while (list) {
    VORNVolumeInfo* next = list->pNext;
    std::free(list);
    list = next;
  }
  return nullptr;
}

int VORNVolumeLocationFilter(const VORNVolumeTableRow* row, intptr_t arg) {
  const int* mask = reinterpret_cast<const int*>(arg);
  if (!row || !mask) return VORN_VOLTAB_ABORT;
  return (row->location & *mask) ? VORN_VOLTAB_KEEP : VORN_VOLTAB_DROP;
}

int VORNVolumeInfoListFromTable(VORNVolumeInfo** head, const VORNVolumeTableRow* rows,
                                int firstOnly, int flags) {
  if (!head) {
    VXM_LOG_AT(kSrcLib, "Bad parameters");
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, kSrcLib);
    return -1;
  }
  // Rows come newest first; pushing each record in front restores the
  // order of the table file.
  VORNVolumeInfo* made = nullptr;
  for (const VORNVolumeTableRow* row = rows; row; row = row->pNext) {
    auto* rec = static_cast<VORNVolumeInfo*>(std::calloc(1, sizeof(VORNVolumeInfo)));
    if (!rec) {
      VXM_LOG_AT(kSrcLib, "Fail to allocate. errno=%m");
      VLIBCErrSet(VLIBC_ERR_OUT_OF_MEMORY, kSrcLib);
      VORNVolumeInfoListFree(made);
      return -1;
    }
    // A row left out costs only its record: the other volumes are still
    // listed.
    const Filled filled = Wanted(row, flags) ? Fill(row, rec) : Filled::kNone;
    if (filled != Filled::kRecord) {
      std::free(rec);
      if (filled == Filled::kNone) continue;
      VORNVolumeInfoListFree(made);
      return -1;
    }
    rec->pNext = made;
    made = rec;
    if (firstOnly) break;
  }
  VORNVolumeInfo** tail = head;
  while (*tail) tail = &(*tail)->pNext;
  *tail = made;
  return 0;
}

VORNVolumeInfo* VORNVolumeMountVolInfoEnum(int firstOnly, int flags) {
  bool ok = false;
  VORNVolumeTableRow* rows = RowsAt(kInternalMask, &ok);
  if (!ok) {
    VXM_LOG_AT(kSrcInternal, "Fail to enum volume table");
    VLIBCErrSet(VLIBC_ERR_VOLUME_ENUM, kSrcInternal);
    return nullptr;
  }
  VORNVolumeInfo* list = nullptr;
  int rc = VORNVolumeInfoListFromTable(&list, rows, firstOnly, flags);
  VORNVolumeTableRowListFree(rows);
  if (rc < 0) {
    VXM_LOG_AT(kSrcInternal, "Fail to get vol info list by vol tab list");
    VLIBCErrSet(VORN_ERR_VOLUME_INFO, kSrcInternal);
    return VORNVolumeInfoListFree(list);
  }
  VLIBCErrSet(0, kSrcInternal);
  return SortByNumber(list);
}

VORNVolumeInfo* VORNVolumeMountVolAllEnum(int firstOnly, int typeMask, int flags) {
  VORNVolumeInfo* list = nullptr;
  if (typeMask == 0 || (typeMask & kInternalMask))
    list = VORNVolumeMountVolInfoEnum(firstOnly, flags);
  const int external = typeMask & kExternalMask;
  if (!external) return list;
  bool ok = false;
  VORNVolumeTableRow* rows = RowsAt(external, &ok);
  if (!ok) {
    VXM_LOG_AT(kSrcAll, "Fail to enum volume table");
  } else if (VORNVolumeInfoListFromTable(&list, rows, firstOnly, 0) < 0) {
    VXM_LOG_AT(kSrcAll, "Fail to get vol info list by vol tab list");
    ok = false;
  }
  VORNVolumeTableRowListFree(rows);
  if (!ok) VXM_LOG_AT(kSrcAll, "Fail to enum external volume");
  return list;
}
