// Stand-in until the real operation lands.
#include "updater/pending/not_built.h"
#include "updater/staging.h"

int UPDTMoveExtractPatch(const UPDTPatchVersion*, int) {
  UPDT_NOT_BUILT("UPDTMoveExtractPatch");
  return -1;
}
