// The volume table (/run/vornstorage/volumetab) through the enumerator,
// with filters that keep, drop, stop and abort on fuzzed rows.
#include <cstdint>
#include <string>

#include "fuzz_root.h"
#include "volume/volume.h"

namespace {

// arg: the input's first byte chooses what the filter says about each row.
int Decide(const VORNVolumeTableRow* row, intptr_t arg) {
  // Read every field, as the callers do.
  const size_t dev = std::string(row->szDevPath).size();
  const size_t mount = std::string(row->szMountPoint).size();
  const int mix = static_cast<int>(arg) + static_cast<int>(dev + mount) + row->status + row->task +
                  row->location + row->containerType;
  return mix & 3;  // VORN_VOLTAB_KEEP .. VORN_VOLTAB_ABORT
}

int KeepAll(const VORNVolumeTableRow*, intptr_t) { return VORN_VOLTAB_KEEP; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vxm::fuzz::Root& root = vxm::fuzz::Root::Get();
  root.Reset();
  const intptr_t arg = size ? data[0] : 0;
  root.Write(VORN_VOLUME_TABLE, vxm::fuzz::Bytes(data, size));
  for (const VORNVolumeTableFilter& filter :
       {VORNVolumeTableFilter{KeepAll, 0}, VORNVolumeTableFilter{Decide, arg}}) {
    VORNVolumeTableRow* rows = nullptr;
    if (VORNVolumeTableEnum(&rows, &filter) == 0)
      for (const VORNVolumeTableRow* r = rows; r; r = r->pNext) {
        VORNVolumePathId id;
        VORNVolumeRoot volume;
        VORNVolumePathParse(r->szMountPoint, &id);
        VORNVolumePathParseEx(r->szMountPoint, &volume);
      }
    VORNVolumeTableRowListFree(rows);
  }
  return 0;
}
