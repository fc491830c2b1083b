// Stand-in until the boot-device phase lands.
#include "updater/boot_device.h"
#include "updater/pending/not_built.h"

UPDTPatchInfo gEmmcBootFileTable[kUPDTEmmcBootFileRows] = {};

UPDTPhaseEnd UPDTBootDeviceUpdate(UPDTRun& run) {
  UPDT_NOT_BUILT("UPDTBootDeviceUpdate");
  run.Fail(19, 'P');
  return UPDTPhaseEnd::kTail;
}
