// The recovery copy of the system patch on the root partition, and syncs.
#pragma once

int UPDTSysMigrationBackup(void);
int UPDTSyncRootFs(void);
