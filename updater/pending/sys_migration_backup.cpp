// Stand-in until the real operation lands.
#include "updater/pending/not_built.h"
#include "updater/recovery.h"

int UPDTSysMigrationBackup(void) {
  UPDT_NOT_BUILT("UPDTSysMigrationBackup");
  return -1;
}
