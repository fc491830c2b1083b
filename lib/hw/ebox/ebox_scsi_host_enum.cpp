// The SCSI hosts that carry expansion-unit chips, and the unit that holds
// a disk.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hw/ebox/ebox_internal.h"
#include "vlibc/file.h"

namespace {

constexpr const char* kScsiHosts = "/sys/class/scsi_host/";

int LookUp(const char* disk, char* name, int size, bool needSupport) {
  if (!disk || !name) return -1;
  if (needSupport && VORNEBoxIsSupported() != 1) return -1;
  VORNEBoxHostInfo* list = nullptr;
  int rc = -1;
  if (VORNScsiHostEnum(&list) >= 1) rc = VORNEBoxHostNameGet(disk, name, size, list);
  VORNEBoxHostInfoListFree(list);
  return rc;
}

}  // namespace

void VORNEBoxHostInfoListFree(VORNEBoxHostInfo* list) {
  while (list) {
    VORNEBoxHostInfo* next = list->next;
    VLIBCSzListFree(list->pslDisks);
    // The embedded handle is the record's own; only the chain behind it
    // was allocated.
    VORNEBoxHandleFree(list->handle.next);
    std::free(list);
    list = next;
  }
}

int VORNScsiHostInfoFill(const char* entry, VORNEBoxHostInfo* raw) {
  if (!entry || !raw || std::strncmp(entry, "host", 4) != 0) return 0;
  raw->unit = static_cast<uint32_t>(std::strtoul(entry + 4, nullptr, 10));
  raw->seq = 1;
  const int n = std::snprintf(raw->szHostDir, sizeof raw->szHostDir, "%s%s/", kScsiHosts, entry);
  if (n < 0 || static_cast<size_t>(n) >= sizeof raw->szHostDir) return 0;
  return VORNEBoxHandleGet(raw->szHostDir, &raw->handle, static_cast<int>(raw->unit)) &&
         VORNEBoxHostInfoGet(raw);
}

int VORNScsiHostEnum(VORNEBoxHostInfo** out) {
  if (!out) return -1;
  vlibc::SzList entries;
  if (!entries || VLIBCFileEnumDir(kScsiHosts, "host", entries.addr(),
                                   VLIBC_ENUM_DIRS | VLIBC_MATCH_PREFIX) < 0)
    return -1;
  VLIBCSzListSort(entries.get(), VLIBC_SZLIST_SORT_STRCMP);
  VORNEBoxHostInfo* raw = nullptr;
  VORNEBoxHostInfo** end = &raw;
  for (int i = 0; i < entries.count(); ++i) {
    auto* r = static_cast<VORNEBoxHostInfo*>(std::calloc(1, sizeof(VORNEBoxHostInfo)));
    if (!r) continue;
    if (!VORNScsiHostInfoFill(entries[i], r)) {
      VORNEBoxHostInfoListFree(r);
      continue;
    }
    *end = r;
    end = &r->next;
  }
  VORNEBoxHostInfo* merged = VORNEBoxHostInfoMerge(raw);
  if (!merged) {
    *out = raw;
    return 0;
  }
  VORNEBoxHostInfoListFree(raw);
  *out = merged;
  int count = 0;
  for (VORNEBoxHostInfo* r = merged; r; r = r->next) ++count;
  return count;
}

int VORNEBoxDiskLookup(const char* disk, char* name, int size) {
  return LookUp(disk, name, size, true);
}

int VORNEBoxDiskLookupAnyUnit(const char* disk, char* name, int size) {
  return LookUp(disk, name, size, false);
}
