// Shared by the flash update's operations.
#pragma once

namespace updt::boot {

// 'P' at 60 plus the share of the flash work done. A loop that writes a
// record per block passes its last value: an unchanged value is not even
// formatted again (nothing else writes the record inside the loop).
void FlashProgressWrite(int* lastInLoop = nullptr);

}  // namespace updt::boot
