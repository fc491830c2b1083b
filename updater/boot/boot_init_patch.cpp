// Which boot files the patch brings: the rows marked for the update, with
// the size of the new file or of the one on the boot partition.

#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "platform/sys.h"
#include "updater/boot/boot_files.h"
#include "updater/boot/boot_util.h"

using updt::boot::Join;

int VORNBootInitPatch(UPDTPatchInfo* rows, int count) {
  for (int i = 0; i < count; ++i) {
    UPDTPatchInfo& row = rows[i];
    struct stat st;
    if (vxm::sys::stat(row.file, &st) == 0) {
      row.fneedupdate = 1;
      row.datalen = static_cast<uint32_t>(st.st_blocks * 512);
      continue;
    }
    if (errno != ENOENT) {
      UPDT_FLASH_LOG("failed to stat file %s", row.file);
      return -1;
    }
    row.fneedupdate = 0;
    if (row.frequired == 1) {
      UPDT_BOOT_LOG("Lake of %s for upgrade", row.file);
      return -1;
    }
    // The current copy lives on the boot partition under the row's part name.
    std::string current = Join(kBootMountPoint, row.part);
    if (vxm::sys::stat(current.c_str(), &st) == 0) {
      row.datalen = static_cast<uint32_t>(st.st_blocks * 512);
    } else if (errno == ENOENT) {
      row.datalen = 0;
    } else {
      UPDT_BOOT_LOG("Failed to stat file %s", current.c_str());
      return -1;
    }
  }
  return 0;
}
