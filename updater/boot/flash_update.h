// The flash update: backup of every FIS partition into the patch's backup
// folder, erase/write/verify of the marked partitions with retries, and the
// rollback to the layout read at the start. The rows are the boot-device
// table of the update (gBootFileTable).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "boot/patch_info.h"

// Progress of the flash write, in units of work (a byte written or compared
// counts 1, an erased byte 5).
extern uint64_t gullProgressDone;
extern uint64_t gullProgressTotal;
extern uint64_t gullProgressBase;

// Replaces the backup folder's copies (a boot-files record stays): its
// caller never runs it beside a damaged record, whose copies may be all
// that is left of the flash from before an unfinished update.
int UPDTBackupOldPartition(void* fis, int count);
int UPDTDoPatch(void* fis, int count);
int UPDTCopyFile(const char* source, const char* destination, int64_t length, int64_t blockSize);
int UPDTVerifyFile(const char* image, const char* device, int64_t length, int64_t blockSize);
// Writes the saved partitions back; 0, or -1 when one of them failed.
int UPDTRollBack(void* fis, int count);

// The plan of the flash update, recorded by the backup once every
// partition is saved, before the first change: the directory before and
// after, and the image of every row. 0 or -1.
int UPDTFlashPlanRecord(const void* fis, int count);
// The patch's version, named in the plans recorded from now on.
void UPDTFlashPlanSetPatch(const std::string& version);
// The same update run again over a directory that the recorded plan
// explains (each entry as it was before the plan or as planned): the rows
// take up the plan again, *old gets the directory from before it and the
// saved partitions stay; 1. 0: no plan, or a damaged one, which the
// caller must refuse to back up over. -1: a whole plan that this run
// cannot follow (another patch, directory, flash); a line names the update
// to run again, and the run must leave the boot device and the copies
// alone.
int UPDTFlashPlanResume(const void* fis, int count, std::vector<unsigned char>* old);
