// Requests of the platform's boot-flash driver. The numbers are the ARM
// kernel's encodings and are used as they are on every build host.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vxm::flash {

// Sets a partition's flash address and size.
inline constexpr unsigned long kSetPartitionSize = 0x40084D16;
// Rewrites the FIS directory entry of the record's name.
inline constexpr unsigned long kSetFisEntry = 0x401C4D17;

struct PartitionSizeRecord {
  uint32_t address;
  uint32_t size;
};
static_assert(sizeof(PartitionSizeRecord) == 8);

struct FisEntryRecord {
  char name[16];  // NUL-padded, at most 15 characters
  uint32_t address;
  uint32_t size;
  uint32_t datalen;
};
static_assert(sizeof(FisEntryRecord) == 28);

// RedBoot FIS directory: 256-byte records; a record whose first byte is
// 0xFF ends it. Little-endian words at these offsets.
inline constexpr size_t kFisRecordSize = 256;
inline constexpr size_t kFisNameSize = 16;
inline constexpr size_t kFisAddressOffset = 16;
inline constexpr size_t kFisSizeOffset = 24;
inline constexpr size_t kFisDataLengthOffset = 32;

inline uint32_t LoadLE32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
inline void StoreLE32(unsigned char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

}  // namespace vxm::flash
