// Planning of the flash update: one patch row per FIS partition (where it
// lies, whether the patch carries an image, the spare erase blocks), the
// flash-size limit, the boot loader's checksum decision, and the moving of
// erase blocks between partitions when an image outgrows its partition.
#pragma once

#include <cstdint>

#include "boot/patch_info.h"

// Erase-block size of the FIS directory's device, set by UPDTInitPatchInfo.
extern uint32_t gEraseBlockSize;

// The device of a partition in gPartitionDeviceTable, or NULL.
const char* SzUPDTGetDeviceByName(const char* name);
// The index of the FIS record with that name, or -1.
int GetIdxByName(const char* name, const void* fis, int count);
// 1 for "vendor", "RedBoot Config" and "FIS directory".
int UPDTIsFISReservedName(const char* name);
// Fills the rows of the flash table (gBootFileTable) from the FIS directory
// and the patch; 0 or -1.
int UPDTInitPatchInfo(const void* fis, int count);
// Moves erase blocks so that no balance is negative; 0 or -1. Partitions
// that move or shrink without an image in the patch are rewritten from
// their copy in the patch's backup folder.
int ErrUPDTAdjustPartitionSize(UPDTPatchInfo* rows, int count);
