// Stand-in until the real operation lands.
#include "updater/pre_update_check.h"

#include "updater/pending/not_built.h"

int UPDTPreUpdateCheck(void) {
  UPDT_NOT_BUILT("UPDTPreUpdateCheck");
  return 62;
}
