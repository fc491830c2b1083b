// Stand-in until the real operation lands.
#include "updater/pending/not_built.h"
#include "updater/platform_calls.h"

int UPDTRollBack(void*, int) {
  UPDT_NOT_BUILT("UPDTRollBack");
  return -1;
}
