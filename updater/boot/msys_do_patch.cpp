// The MSys flash update: the device divided anew when an image no longer
// fits, then each marked partition written with dd.

#include <sys/stat.h>

#include <cstdint>
#include <string>

#include "boot/flash_patch_info.h"
#include "boot/msys.h"
#include "boot/mtd.h"
#include "boot/patch_info.h"
#include "platform/sys.h"
#include "updater/boot/boot_util.h"
#include "updater/boot/msys_internal.h"
#include "updater/boot/msys_update.h"
#include "updater/updater_globals.h"

namespace {

constexpr const char* kOp = "UPDTMSysDoPatch";

// The patch's image of the row, or its partition's saved copy when the
// patch does not carry one.
std::string Source(const UPDTPatchInfo& row, const void* records, int index) {
  const std::string image = vxm::boot::PatchPath(row.file ? row.file : "");
  if (row.file && updt::boot::Exists(image)) return image;
  return updt::boot::MSysBackupCopy(VORNFISRecordName(records, index));
}

// Formatting erases every partition: each must have an image that fits its
// new size before anything is formatted.
bool EveryPartitionRewritable(const void* records) {
  for (int i = 0; i < kUPDTMSysPartitions; ++i) {
    const UPDTPatchInfo& row = gBootFileTable[i];
    const std::string source = Source(row, records, i);
    struct stat st;
    if (vxm::sys::stat(source.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<uint64_t>(st.st_size) > row.size) {
      VXM_LOG_OP(LOG_ERR, kOp, "no image of at most %u bytes for [%s]", row.size,
                 row.part ? row.part : "");
      return false;
    }
  }
  return true;
}

}  // namespace

int UPDTMSysDoPatch(void* records, int count, int* repartitioned) {
  if (!records || count < 1 || !repartitioned || gBootFileTableCount > count) {
    UPDT_FLASH_LOG("parameter error ");
    return -1;
  }
  if (gBootFileTableCount == 0) return 0;
  bool shortOfUnits = false;
  for (int i = 0; i < gBootFileTableCount; ++i)
    if (gBootFileTable[i].balance < 0) shortOfUnits = true;
  if (shortOfUnits) {
    UPDT_FLASH_LOG("NEED RE-PARTITION!!");
    if (gblGroupUpdate) {
      for (int i = 0; i < gBootFileTableCount; ++i) {
        const char* file = gBootFileTable[i].file ? gBootFileTable[i].file : "";
        if (!updt::boot::Exists(vxm::boot::PatchPath(file))) {
          UPDT_FLASH_LOG("failed to update. [%s] does not exist", file);
          return -1;
        }
      }
    }
    // The device is divided into all 8 partitions at once.
    if (gBootFileTableCount != kUPDTMSysPartitions ||
        ErrUPDTAdjustPartitionSize(gBootFileTable, gBootFileTableCount) != 0 ||
        !EveryPartitionRewritable(records)) {
      UPDT_FLASH_LOG("fail to resize");
      return -1;
    }
    uint32_t sizes[kUPDTMSysPartitions];
    for (int i = 0; i < kUPDTMSysPartitions; ++i) sizes[i] = gBootFileTable[i].size;
    if (updt::boot::MSysRepartition(sizes, kOp) != 0) return -1;
    *repartitioned = 1;
  }
  for (int j = 0; j < gBootFileTableCount; ++j) {
    const UPDTPatchInfo& row = gBootFileTable[j];
    if (*repartitioned != 1 && row.fneedupdate != 1) {
      VXM_LOG_NAMED(LOG_ERR, kOp, "skip updating [%s]", row.part);
      continue;
    }
    if (updt::boot::MSysWritePartition(Source(row, records, j), j, row.part, kOp, false) != 0)
      return -1;
  }
  return 0;
}
