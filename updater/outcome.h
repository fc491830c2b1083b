// The end of every update run: undo after a failure, release what the run
// holds, report the outcome and give the return value.
#pragma once

#include "updater/run.h"

// The undo of a failed flash write or staging; then the backup folder goes.
void UPDTRollbackPath(UPDTRun& run);
// Removes the patch directory's flash backup folder "b@ckup".
void UPDTRemoveFlashBackup();
// Release, failure report, sync and the final progress record.
int UPDTReleaseAndReport(UPDTRun& run);
// From the finish or a failed phase to the return value.
int UPDTFinishRun(UPDTRun& run, UPDTPhaseEnd end);
// The failure report alone: reason reset and the failure line.
void UPDTFailureReport(int code);
