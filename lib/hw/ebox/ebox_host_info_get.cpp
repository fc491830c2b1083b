// What a host record says of its chip or unit, and the name of the unit
// that holds a disk.
#include <cstdio>
#include <cstring>

#include "hw/ebox/ebox_internal.h"
#include "vlibc/str.h"

namespace {
constexpr size_t kPrefixLength = 9;  // "Vornimax-"
}  // namespace

using namespace vxm::ebox;

int VORNEBoxHostInfoDeepSleepSupportGet(VORNEBoxHostInfo* info, char* buf, int size) {
  if (!info || !buf || size < 1) return 0;
  if (!VORNEBoxInfoAttrGet("deepsleep_support", info->handle.szInfoPath, buf, size))
    std::snprintf(buf, static_cast<size_t>(size), "%s", "no");
  info->deepSleep = std::strcmp(buf, "yes") == 0 ? 1 : 0;
  return 1;
}

int VORNEBoxHostInfoGet(VORNEBoxHostInfo* raw) {
  if (!raw) return 0;
  VORNEBoxHandle* h = &raw->handle;
  // Read straight into the fields: an id that does not fit fails rather
  // than being cut.
  if (!h->VendorIdGet || !h->VendorIdGet(h, raw->szVendorId, sizeof raw->szVendorId)) return 0;
  if (!h->DeviceIdGet || !h->DeviceIdGet(h, raw->szDeviceId, sizeof raw->szDeviceId)) return 0;
  if (!raw->pslDisks && !(raw->pslDisks = VLIBCSzListAlloc(512))) return 0;
  char scratch[512] = {};
  if (!h->DiskPathGet || !h->DiskPathGet(h, scratch, sizeof scratch)) return 0;
  if (VLIBCStrSep(scratch, ",", &raw->pslDisks) < 0) return 0;
  VORNEBoxHostInfoDeepSleepSupportGet(raw, scratch, sizeof scratch);
  return 1;
}

int VORNEBoxHostIsPrimary(VORNEBoxHostInfo* info) {
  if (!info) return 0;
  char emid[kAttrSize];
  return VORNEBoxHostInfoDeviceEmidGet(&info->handle, emid, sizeof emid) &&
         std::strcmp(emid, "0") == 0;
}

int VORNEBoxHostNameGet(const char* disk, char* buf, int size, VORNEBoxHostInfo* list) {
  if (!disk || !buf || !list || size < 1) return -1;
  for (VORNEBoxHostInfo* r = list; r; r = r->next) {
    const int index = r->pslDisks ? VLIBCSzListFind(r->pslDisks, disk) : -1;
    if (index < 0) continue;
    const char* model = r->handle.UniqueGet ? r->handle.UniqueGet(&r->handle) : kUnknown;
    char name[32];
    std::snprintf(name, sizeof name, "%s-%u", model, r->seq);
    const char* shown =
        std::strncmp(name, kModelPrefix, kPrefixLength) == 0 ? name + kPrefixLength : name;
    // A cut name would be another unit's name.
    if (std::strlen(shown) >= static_cast<size_t>(size)) return -1;
    std::memcpy(buf, shown, std::strlen(shown) + 1);
    return index;
  }
  return -1;
}
