// The MSys boot-flash layout: a block driver that divides its device of
// 967 units of 16 KiB into 8 partitions (/dev/mtd0 to /dev/mtd7) and
// re-partitions on request. Partition records use the FIS directory
// record layout (boot/mtd.h); planning fills the rows of gBootFileTable
// with the flash layout's balance rules.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "boot/flash_template.h"
#include "boot/patch_info.h"
#include "platform/msys.h"

inline constexpr int kUPDTMSysPartitions = vxm::msys::kPartitions;

// The rows of the layout, partition by partition: the flash layout's six
// partitions at their device numbers, then the two more the driver makes.
inline constexpr std::array<UPDTPatchInfo, kUPDTMSysPartitions> UPDTMSysMakeTemplate() {
  std::array<UPDTPatchInfo, kUPDTMSysPartitions> rows{};
  for (size_t i = 0; i < std::size(kUPDTFlashTemplate); ++i) rows[i] = kUPDTFlashTemplate[i];
  rows[6] = {"mtd6", "mtd6", 0, 0, 0, 0, 0, 0, 1};
  rows[7] = {"mtd7", "mtd7", 0, 0, 0, 0, 0, 0, 1};
  return rows;
}
inline constexpr auto kUPDTMSysTemplate = UPDTMSysMakeTemplate();

// Fills 8 partition records (8 * 256 bytes) from the driver's table; 8 or -1.
int UPDTMSysGetPartitionInfo(void* records);
// Pairs row i of gBootFileTable with record i; 0, or -1 when the images
// need more than the device's units.
int UPDTMSysInitPatchInfo(const void* records, int count);
// Formats the device and divides it into the given sizes in units; count
// must be 8. 0 or -1.
int UPDTMSysFormat(const uint32_t* units, int count);

// Units that bytes fill, a partial unit counting whole.
uint32_t UPDTMSysUnits(uint64_t bytes);
