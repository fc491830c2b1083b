// The MSys rollback: the old partition sizes when the update divided the
// device anew, then every partition from its saved copy.

#include <cstdint>
#include <string>

#include "boot/msys.h"
#include "boot/mtd.h"
#include "boot/patch_info.h"
#include "updater/boot/boot_util.h"
#include "updater/boot/msys_internal.h"
#include "updater/boot/msys_update.h"

namespace {
constexpr const char* kOp = "UPDTMSysRollBack";
}  // namespace

int UPDTMSysRollBack(void* records, int count, int repartitioned) {
  if (!records || count < 1 || gBootFileTableCount > count) {
    UPDT_FLASH_LOG("parameter error ");
    return -1;
  }
  if (repartitioned == 1) {
    if (count < kUPDTMSysPartitions) {
      UPDT_FLASH_LOG("fail to resize");
      return -1;
    }
    uint32_t sizes[kUPDTMSysPartitions];
    for (int i = 0; i < kUPDTMSysPartitions; ++i) sizes[i] = VORNFISRecordSize(records, i);
    if (updt::boot::MSysRepartition(sizes, kOp) != 0) return -1;
  }
  for (int i = 0; i < gBootFileTableCount; ++i) {
    const std::string name = VORNFISRecordName(records, i);
    if (updt::boot::MSysWritePartition(updt::boot::MSysBackupCopy(name), i, name.c_str(), kOp,
                                       true) != 0)
      return -1;
  }
  return 0;
}
