// Shared by the flash update's operations.
#pragma once

namespace updt::boot {

// 'P' at 60 plus the share of the flash work done.
void FlashProgressWrite();

}  // namespace updt::boot
