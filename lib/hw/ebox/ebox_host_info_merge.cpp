// Raw host records merged into one record per unit: a first chip gives a
// unit, further chips join the unit whose first chip has their sata_host
// (or port_no); units are numbered after /tmp/eunitseq.
#include <cstdlib>
#include <cstring>

#include "hw/ebox/ebox_internal.h"
#include "vlibc/file.h"
#include "vlibc/str.h"

namespace {

using namespace vxm::ebox;

constexpr const char* kSrc = "ebox/ebox_host_info_merge";
constexpr const char* kSeqFile = "/tmp/eunitseq";

VORNEBoxHostInfo* NewRecord(const VORNEBoxHostInfo* raw) {
  auto* r = static_cast<VORNEBoxHostInfo*>(std::calloc(1, sizeof(VORNEBoxHostInfo)));
  if (!r) return nullptr;
  std::memcpy(r->szVendorId, raw->szVendorId, sizeof r->szVendorId);
  std::memcpy(r->szDeviceId, raw->szDeviceId, sizeof r->szDeviceId);
  std::memcpy(r->szHostDir, raw->szHostDir, sizeof r->szHostDir);
  r->unit = raw->unit;
  r->deepSleep = raw->deepSleep;
  return r;
}

void FreeRecord(VORNEBoxHostInfo* r) {
  r->next = nullptr;
  VORNEBoxHostInfoListFree(r);
}

// Adds the chip's vorn_device_list to a disk list.
bool AddDevices(VORNEBoxHandle* h, VLIBSzList** disks) {
  char list[512] = {};
  return VORNEBoxDeviceListGet(h, list, sizeof list) && VLIBCStrSep(list, ",", disks) >= 0;
}

uint32_t SequenceNumber(const VLIBSzList* disks, const VLIBSzList* seq, bool* ok) {
  *ok = true;
  if (!seq) return 1;
  const char* first = disks->count > 0 ? VLIBCSzListGet(disks, 0) : nullptr;
  if (!first) {
    *ok = false;
    return 0;
  }
  // "/dev/sdq" is named by the item "sdq".
  if (std::strlen(first) < 5) return 0;
  for (int i = 0; i < seq->count; ++i) {
    const char* item = VLIBCSzListGet(seq, i);
    if (std::strncmp(first + 5, item, std::strlen(item)) == 0) return static_cast<uint32_t>(i) + 1;
  }
  return 0;
}

bool Emid(VORNEBoxHostInfo* r, long* out) {
  char emid[kAttrSize];
  if (!VORNEBoxHostInfoDeviceEmidGet(&r->handle, emid, sizeof emid)) return false;
  *out = std::strtol(emid, nullptr, 10);
  return true;
}

// A unit whose first chip's attribute equals `value`, or null.
VORNEBoxHostInfo* UnitWith(VORNEBoxHostInfo* units, int (*reader)(VORNEBoxHandle*, char*, int),
                           const char* value) {
  for (VORNEBoxHostInfo* u = units; u; u = u->next) {
    char theirs[kAttrSize];
    if (u->handle.next && reader(u->handle.next, theirs, sizeof theirs) &&
        std::strcmp(theirs, value) == 0)
      return u;
  }
  return nullptr;
}

// Attaches a further chip to its unit, by sata_host first, then by port_no.
void AttachFurther(VORNEBoxHostInfo* units, const VORNEBoxHostInfo* chip) {
  auto* h = static_cast<VORNEBoxHandle*>(std::calloc(1, sizeof(VORNEBoxHandle)));
  if (!h) return;
  if (!VORNEBoxHandleGet(chip->szHostDir, h, static_cast<int>(chip->unit))) return std::free(h);
  char value[kAttrSize];
  if (!VORNEBoxSataHostGet(h, value, sizeof value)) return std::free(h);
  if (VORNEBoxHostInfo* u = UnitWith(units, VORNEBoxSataHostGet, value);
      u && VORNEBoxHostInfoAttach(u, h) == 1)
    return;
  if (!VORNEBoxPortNoGet(h, value, sizeof value)) return std::free(h);
  if (VORNEBoxHostInfo* u = UnitWith(units, VORNEBoxPortNoGet, value);
      u && VORNEBoxHostInfoAttach(u, h) == 1)
    return;
  std::free(h);
}

}  // namespace

int VORNEBoxHostInfoAttach(VORNEBoxHostInfo* unit, VORNEBoxHandle* h) {
  if (!unit || !h || !unit->pslDisks) return 0;
  if (!AddDevices(h, &unit->pslDisks)) return 0;
  VORNEBoxHandle** end = &unit->handle.next;
  while (*end) end = &(*end)->next;
  h->next = nullptr;
  *end = h;
  return 1;
}

int VORNEBoxHostInfoMergeOne(VORNEBoxHostInfo** head, VORNEBoxHostInfo* raw, VLIBSzList* seq) {
  if (!head || !raw) return 0;
  VORNEBoxHostInfo* r = NewRecord(raw);
  if (!r) return 0;
  const int unit = static_cast<int>(raw->unit);
  if (VORNEBoxHostIsPrimary(raw)) {
    bool ok = VORNEBoxUnitHandleGet(raw->szHostDir, &r->handle, unit) &&
              VORNEBoxHandleGet(raw->szHostDir, r->handle.next, unit) &&
              (r->pslDisks = VLIBCSzListAlloc(512)) && AddDevices(&r->handle, &r->pslDisks);
    if (ok) r->seq = SequenceNumber(r->pslDisks, seq, &ok);
    if (!ok) {
      FreeRecord(r);
      return 0;
    }
    VORNEBoxHostInfo** end = head;
    while (*end) end = &(*end)->next;
    *end = r;
    return 1;
  }
  if (!VORNEBoxHandleGet(raw->szHostDir, &r->handle, unit)) {
    FreeRecord(r);
    return 0;
  }
  // Ordered by EMID; equal ones keep their arrival order.
  VORNEBoxHostInfo** at = head;
  for (; *at; at = &(*at)->next) {
    long theirs = 0, mine = 0;
    VORNEBoxHostInfo* failed = !Emid(*at, &theirs) ? *at : !Emid(r, &mine) ? r : nullptr;
    if (failed) {
      VXM_LOG_AT(kSrc, "Failed to get EMID of %s", failed->szHostDir);
      FreeRecord(r);
      return 0;
    }
    if (theirs > mine) break;
  }
  r->next = *at;
  *at = r;
  return 1;
}

VORNEBoxHostInfo* VORNEBoxHostInfoMerge(VORNEBoxHostInfo* raw) {
  if (!raw) return nullptr;
  char text[512] = {};
  vlibc::SzListPtr seq;
  if (VLIBCFileGetKeyValue(kSeqFile, "eunitseq", text, sizeof text, 0) > 0) {
    seq.reset(VLIBCSzListAlloc(512));
    if (!seq) {
      VXM_LOG_AT(kSrc, "no mem space available.");
      return nullptr;
    }
    VLIBSzList* p = seq.release();
    const int rc = VLIBCStrSep(text, ",", &p);
    seq.reset(p);
    if (rc < 0) {
      VXM_LOG_AT(kSrc, "failed to parse host sequence.");
      return nullptr;
    }
  }
  VORNEBoxHostInfo* units = nullptr;
  VORNEBoxHostInfo* further = nullptr;
  for (VORNEBoxHostInfo* r = raw; r; r = r->next) {
    const bool primary = VORNEBoxHostIsPrimary(r);
    if (!VORNEBoxHostInfoMergeOne(primary ? &units : &further, r, primary ? seq.get() : nullptr))
      VXM_LOG_AT(kSrc, "failed to merge host %u", r->unit);
  }
  if (units)
    for (VORNEBoxHostInfo* f = further; f; f = f->next) AttachFurther(units, f);
  VORNEBoxHostInfoListFree(further);
  return units;
}
