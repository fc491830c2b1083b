// The recovery copy of the system patch on the root partition, and syncs.
#pragma once

int UPDTSysMigrationBackup(void);
int UPDTSyncRootFs(void);
// Runs /bin/sync; with flag 1 between two system-status dumps. 0 or < 0.
int VORNSyncCmd(int flag);
