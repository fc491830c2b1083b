// Operations of the boot and hardware libraries that the driver calls.
#pragma once

#include "boot/boot_lock.h"
#include "boot/patch_info.h"
#include "hw/hw.h"

// Checks a folder of boot files against its checksum list; 0 when good.
int VORNBootVerifyPatch(const char* dir);
int UPDTBootFilesRestore(const UPDTPatchInfo* rows, int count);
// Writes the backed-up flash partitions back; 0 or -1.
int UPDTRollBack(void* fis, int count);
