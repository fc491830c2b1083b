// The boot-device phase of the update: boot loader, boot-partition files,
// eMMC boot files and raw flash partitions.
#pragma once

#include "boot/patch_info.h"
#include "updater/run.h"

inline constexpr int kUPDTEmmcBootFileRows = 3;
extern UPDTPatchInfo gEmmcBootFileTable[kUPDTEmmcBootFileRows];

// Runs with the patch directory as working directory; sets run.code and
// run.stage on failure and the 405 and FIS fields as it goes.
UPDTPhaseEnd UPDTBootDeviceUpdate(UPDTRun& run);

// Restores the eMMC boot files with their partition mounted (rollback).
int UPDTEmmcBootFilesRestore();
// The same for the boot partitions of the removable boot device, under the
// boot lock: a new kernel must not stay over the old system.
int UPDTBootPartitionFilesRestore();

// "The old boot files were not put back, ..." in syslog and the update
// log: the patch's boot files stay over the old system.
void UPDTReportBootFilesNotRestored();

// The pause before each verification of the boot partition.
using UPDTSleepFn = void (*)(unsigned seconds);
void UPDTSetBootSleep(UPDTSleepFn fn);
