// Shared steps of the flash planning.
#pragma once

#include <cstdint>
#include <string>

namespace vxm::boot {

// The flash backup folder in the patch directory.
inline constexpr const char* kBackupFolder = "b@ckup";

// Erase blocks that bytes fill, a partial block counting whole.
inline uint64_t BlocksFor(uint64_t bytes, uint32_t eraseSize) {
  return (bytes + eraseSize - 1) / eraseSize;
}

// A file of the patch directory.
std::string PatchPath(const std::string& name);

}  // namespace vxm::boot
