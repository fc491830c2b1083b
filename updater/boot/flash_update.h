// The flash update: backup of every FIS partition into the patch's backup
// folder, erase/write/verify of the marked partitions with retries, and the
// rollback to the layout read at the start. The rows are the boot-device
// table of the update (gBootFileTable).
#pragma once

#include <cstdint>

#include "boot/patch_info.h"

// Progress of the flash write, in units of work (a byte written or compared
// counts 1, an erased byte 5).
extern uint64_t gullProgressDone;
extern uint64_t gullProgressTotal;
extern uint64_t gullProgressBase;

int UPDTBackupOldPartition(void* fis, int count);
int UPDTDoPatch(void* fis, int count);
int UPDTCopyFile(const char* source, const char* destination, int64_t length, int64_t blockSize);
int UPDTVerifyFile(const char* image, const char* device, int64_t length, int64_t blockSize);
int UPDTRollBack(void* fis, int count);
