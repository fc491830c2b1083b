// A folder of boot files checked against its checksum list.

#include "updater/boot/boot_files.h"
#include "updater/boot/boot_util.h"
#include "vlibc/cksum.h"

int VORNBootVerifyPatch(const char* dir) {
  if (VLIBCCksumCheckDir(dir) != 0) {
    UPDT_FLASH_LOG("fail to copy checksum file.");
    return -1;
  }
  return 0;
}
