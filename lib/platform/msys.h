// Requests of the MSys boot-flash block driver on /dev/mtd0, which divides
// its device into partitions counted in units of 16 KiB. The numbers are
// the ARM kernel's encodings.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vxm::msys {

inline constexpr const char* kControlDevice = "/dev/mtd0";
inline constexpr uint32_t kUnitSize = 0x4000;
inline constexpr uint32_t kUnits = 967;
inline constexpr int kPartitions = 8;

// Formats the device; the argument is the unit count itself, not a pointer.
inline constexpr unsigned long kFormat = 0x40044D18;
// Divides it: a pointer to kPartitions sizes in units.
inline constexpr unsigned long kPartition = 0x40044D19;
// Reads the table: kPartitions pairs {size in bytes, data length in bytes}.
inline constexpr unsigned long kGetTable = 0x80044D1A;

struct TableEntry {
  uint32_t size;
  uint32_t datalen;
};
using Table = TableEntry[kPartitions];
static_assert(sizeof(Table) == 64);

}  // namespace vxm::msys
