// Stand-in until the real operation lands.
#include "updater/pending/not_built.h"
#include "updater/platform_calls.h"

int VORNManutilIsUSBBoot(void) {
  UPDT_NOT_BUILT("VORNManutilIsUSBBoot");
  return 0;
}
