// Stand-in until the real operation lands.
#include "updater/hook_actions.h"
#include "updater/pending/not_built.h"

int UPDTHookHAPreRemote(void) {
  UPDT_NOT_BUILT("UPDTHookHAPreRemote");
  return -1;
}
