// Raw host records for the SCSI host enumeration, and the unit that holds
// a disk.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hw/ebox/ebox_internal.h"
#include "hw/enum/ebox_hooks.h"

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

namespace vxm::hw::ebox {

VORNEBoxHostInfo* RawHostGet(const char* entry) {
  auto* r = static_cast<VORNEBoxHostInfo*>(std::calloc(1, sizeof(VORNEBoxHostInfo)));
  if (r && !VORNScsiHostInfoFill(entry, r)) {
    VORNEBoxHostInfoListFree(r);
    return nullptr;
  }
  return r;
}

void RawHostAppend(VORNEBoxHostInfo** list, VORNEBoxHostInfo* record) {
  while (*list) list = &(*list)->next;
  *list = record;
}

int HostCount(const VORNEBoxHostInfo* list) {
  int count = 0;
  for (; list; list = list->next) ++count;
  return count;
}

}  // namespace vxm::hw::ebox

int VORNEBoxDiskLookup(const char* disk, char* name, int size) {
  return LookUp(disk, name, size, true);
}

int VORNEBoxDiskLookupAnyUnit(const char* disk, char* name, int size) {
  return LookUp(disk, name, size, false);
}
