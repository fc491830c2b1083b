// Stand-in until the real operation lands.
#include "updater/pending/not_built.h"
#include "updater/staging.h"

int UPDTUmount(const char*) {
  UPDT_NOT_BUILT("UPDTUmount");
  return -1;
}
