// Stand-in until the real operation lands.
#include "updater/hook_actions.h"
#include "updater/pending/not_built.h"

int UPDTHookCopyHAInfo(void) {
  UPDT_NOT_BUILT("UPDTHookCopyHAInfo");
  return -1;
}
