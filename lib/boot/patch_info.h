// One row of the boot-device patch table: a file of the boot partition, or
// a partition of the raw flash. The update driver owns the tables; the boot
// file operations and the flash update fill and act on the rows.
#pragma once

#include <cstdint>

struct UPDTPatchInfo {
  // Boot file: its name on the boot partition, in the backup folder and in
  // the checksum list. Flash: the partition's name in the FIS directory.
  const char* part;
  // The image's name in the patch directory.
  const char* file;
  uint32_t start;        // flash address (flash rows)
  uint32_t datalen;      // bytes of data: allocated size of a boot file, image length on flash
  uint32_t size;         // partition size in bytes (flash rows)
  int32_t balance;       // spare erase blocks (flash rows)
  int32_t nblockchange;  // erase blocks gained (+) or lent (-) by the adjustment
  int32_t fneedupdate;   // 1: the row is to be written
  int32_t frequired;     // 1: the patch must carry the file
};

// Flash partition name -> MTD device, ended by a pair without a name.
struct UPDTPartitionDevice {
  const char* name;
  const char* device;
};

inline constexpr int kUPDTPartitionDeviceMax = 15;

// The patch table of the update: boot files or flash partitions, filled by
// its boot-device phase. Rows past the count stay all zero.
inline constexpr int kUPDTPatchTableRows = 40;
inline UPDTPatchInfo gBootFileTable[kUPDTPatchTableRows] = {};
inline int gBootFileTableCount = 0;

// Filled by the boot-device phase of the update, read by the flash update.
inline UPDTPartitionDevice gPartitionDeviceTable[kUPDTPartitionDeviceMax + 1] = {};
// The device that holds the FIS directory.
inline char gszDevMtdPartition[10] = "/dev/mtd5";
