// Shared steps of the flash planning.
#pragma once

#include <cstdint>
#include <string>

#include "boot/boot_settings.h"

namespace vxm::boot {

// Erase blocks that bytes fill, a partial block counting whole.
inline uint64_t BlocksFor(uint64_t bytes, uint32_t eraseSize) {
  return (bytes + eraseSize - 1) / eraseSize;
}

}  // namespace vxm::boot
