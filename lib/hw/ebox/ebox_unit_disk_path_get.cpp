// Unit operations that walk every chip of the unit.
#include <cstdlib>
#include <cstring>
#include <string>

#include "hw/ebox/ebox_internal.h"

namespace {

constexpr const char* kSrcPath = "ebox/ebox_unit_disk_path_get";
constexpr const char* kSrcLight = "ebox/ebox_unit_led_disk_light";
constexpr const char* kSrcCount = "ebox/ebox_unit_disk_count_get";
constexpr const char* kSrcWait = "ebox/ebox_unit_wait";
constexpr const char* kSrcSignal = "ebox/ebox_unit_signal";
// What one chip's device list may hold.
constexpr int kChipListSize = 512;

}  // namespace

int VORNEBoxUnitWait(VORNEBoxHandle*) {
  // Each chip operation takes its own chip's lock.
  VXM_LOG_AT(kSrcWait, "This function should not be called!!!");
  return 1;
}

int VORNEBoxUnitSignal(VORNEBoxHandle*) {
  VXM_LOG_AT(kSrcSignal, "This function should not be called!!!.");
  return 1;
}

int VORNEBoxUnitLedDiskStatusControl(VORNEBoxHandle* u, int state, unsigned index) {
  if (!u) return 0;
  for (VORNEBoxHandle* chip = u->next; chip; chip = chip->next) {
    const auto n = static_cast<uint32_t>(VORNEBoxMaxDiskGet(chip));
    if (index < n && chip->LedDiskStatusControl)
      return chip->LedDiskStatusControl(chip, state, index);
    if (index < n) return 0;
    index -= n;
  }
  return 0;
}

int VORNEBoxUnitLedDiskStatusAllControl(VORNEBoxHandle* u, int state) {
  int rc = 0;
  for (VORNEBoxHandle* chip = u ? u->next : nullptr; chip; chip = chip->next)
    if (chip->LedDiskStatusAllControl) rc = chip->LedDiskStatusAllControl(chip, state);
  return rc;
}

int VORNEBoxUnitLedDiskLight(VORNEBoxHandle* u, int on) {
  if (!u) {
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, kSrcLight);
    return 0;
  }
  for (VORNEBoxHandle* chip = u->next; chip; chip = chip->next)
    if (chip->LedDiskLight && chip->LedDiskLight(chip, on) == 0) return 0;
  return 1;
}

int VORNEBoxUnitDiskCountGet(VORNEBoxHandle* u) {
  if (!u) return -1;
  int total = 0;
  for (VORNEBoxHandle* chip = u->next; chip; chip = chip->next) {
    if (!chip->MaxDiskGet) continue;
    const int n = chip->MaxDiskGet(chip);
    if (n < 0) {
      VXM_LOG_AT(kSrcCount, "failed to get disk number of host %u",
                 static_cast<unsigned>(chip->unit));
      return -1;
    }
    total += n;
  }
  return total;
}

int VORNEBoxUnitErrorProcessGet(VORNEBoxHandle* u, int* inError) {
  if (!u || !inError) return 1;
  for (VORNEBoxHandle* chip = u->next; chip; chip = chip->next) {
    if (!chip->ErrorProcessGet) continue;
    int chipInError = 0;
    if (!chip->ErrorProcessGet(chip, &chipInError)) return 0;
    if (chipInError) {
      *inError = 1;
      return 1;
    }
  }
  *inError = 0;
  return 1;
}

int VORNEBoxUnitDiskPathGet(VORNEBoxHandle* u, char* buf, int size) {
  if (!u || !buf || size < 512) return 0;
  // The chips' lists joined with "," make one list, as a chip's own is.
  std::string all;
  for (VORNEBoxHandle* chip = u->next; chip; chip = chip->next) {
    if (!chip->DiskPathGet) continue;
    char* block = static_cast<char*>(std::calloc(1, kChipListSize));
    if (!block) {
      VXM_LOG_AT(kSrcPath, "Failed to alloc Buf");
      return 0;
    }
    if (!chip->DiskPathGet(chip, block, kChipListSize)) {
      VXM_LOG_AT(kSrcPath, "Failed to get disk path of Host %u", static_cast<unsigned>(chip->unit));
      std::free(block);
      return 0;
    }
    if (!all.empty() && block[0]) all += ',';
    all += block;
    std::free(block);
  }
  if (all.size() >= static_cast<size_t>(size)) {
    VXM_LOG_AT(kSrcPath, "disk path of unit %u does not fit in %d bytes",
               static_cast<unsigned>(u->unit), size);
    return 0;
  }
  std::memcpy(buf, all.c_str(), all.size() + 1);
  return 1;
}
