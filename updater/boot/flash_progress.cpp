// The flash write's progress: the work done, as P:60 to P:100.

#include "updater/boot/flash_internal.h"
#include "updater/boot/flash_update.h"
#include "updater/progress.h"

uint64_t gullProgressDone = 0;
uint64_t gullProgressTotal = 0;
uint64_t gullProgressBase = 0;

namespace updt::boot {

void FlashProgressWrite(int* lastInLoop) {
  // With nothing to measure against (only empty images) the bar stays at
  // the start of the flash write.
  uint64_t part = gullProgressTotal ? gullProgressDone * 40 / gullProgressTotal : 0;
  if (part > 40) part = 40;
  const int percent = static_cast<int>(60 + part);
  if (lastInLoop && *lastInLoop == percent) return;
  UPDTProgressWrite('P', percent);
  if (lastInLoop) *lastInLoop = percent;
}

}  // namespace updt::boot
