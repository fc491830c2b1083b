// Stand-in until the real operation lands.
#include "updater/pending/not_built.h"
#include "updater/space_check.h"

int CheckPackageSize(int, UPDTPatchVersion*) {
  UPDT_NOT_BUILT("CheckPackageSize");
  return 16;
}
