// Stand-in until the real operation lands.
#include "updater/pending/not_built.h"
#include "updater/platform_calls.h"

int VORNBootVerifyPatch(const char*) {
  UPDT_NOT_BUILT("VORNBootVerifyPatch");
  return -1;
}
