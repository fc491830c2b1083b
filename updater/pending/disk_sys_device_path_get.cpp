// Stand-in until the real operation lands.
#include "updater/pending/not_built.h"
#include "updater/platform_calls.h"

int VORNDiskSysDevicePathGet(char*, int) {
  UPDT_NOT_BUILT("VORNDiskSysDevicePathGet");
  return -1;
}
