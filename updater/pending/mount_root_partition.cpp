// Stand-in until the real operation lands.
#include "updater/pending/not_built.h"
#include "updater/staging.h"

int UPDTMountRootPartition(const char*) {
  UPDT_NOT_BUILT("UPDTMountRootPartition");
  return -1;
}
