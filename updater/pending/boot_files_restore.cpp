// Stand-in until the real operation lands.
#include "updater/pending/not_built.h"
#include "updater/platform_calls.h"

int UPDTBootFilesRestore(const UPDTPatchInfo*, int) {
  UPDT_NOT_BUILT("UPDTBootFilesRestore");
  return -1;
}
