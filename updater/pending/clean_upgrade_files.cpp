// Stand-in until the real operation lands.
#include "updater/pending/not_built.h"
#include "updater/staging.h"

void UPDTCleanUpgradeFiles(void) { UPDT_NOT_BUILT("UPDTCleanUpgradeFiles"); }
