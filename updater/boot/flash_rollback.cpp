// The flash rollback: every updated partition back from its saved copy,
// with the size and FIS entry it had at the start.

#include <string>

#include "boot/flash_patch_info.h"
#include "boot/mtd.h"
#include "boot/patch_info.h"
#include "platform/root.h"
#include "updater/boot/boot_util.h"
#include "updater/boot/flash_internal.h"
#include "updater/boot/flash_update.h"
#include "updater/updater_globals.h"
#include "vlibc/proc.h"

namespace {

constexpr const char* kOp = "UPDTRollBack";

// Puts one partition back as the FIS directory described it at the start.
int RestorePartition(void* fis, int count, int row, const char* part) {
  int idx = GetIdxByName(part, fis, count);
  if (idx < 0) {
    VXM_LOG_OP(LOG_ERR, kOp, "get idx of partition %d [%s] fail", row, part);
    return -1;
  }
  const char* device = SzUPDTGetDeviceByName(part);
  if (!device) {
    VXM_LOG_OP(LOG_ERR, kOp, "fail to get device path");
    return -1;
  }
  const uint32_t address = VORNFISRecordAddress(fis, idx);
  const uint32_t size = VORNFISRecordSize(fis, idx);
  const uint32_t datalen = VORNFISRecordDataLength(fis, idx);
  if (VORNMTDModifyPartitionSize(device, address, size) != 0) {
    VXM_LOG_NAMED(LOG_ERR, kOp, "VORNMTDModifyPartitionSize() fail");
    return -1;
  }
  if (VORNMTDUnlock(device) != 0) {
    VXM_LOG_NAMED(LOG_ERR, kOp, "unlock [%s] fail", device);
    return -1;
  }
  VXM_LOG_AT(kSrcUtil, "(%s) VORNMTDErasePartition(%s)...", kOp, device);
  if (VORNMTDErasePartition(device) != 0) {
    VXM_LOG_NAMED(LOG_ERR, kOp, "VORNMTDErasePartition() fail");
    return -1;
  }
  const std::string name = VORNFISRecordName(fis, idx);
  const std::string copy =
      updt::boot::Join(vxm::boot::PatchPath(vxm::boot::kBackupFolder), "mtd_" + name);
  std::string cmd = "/bin/dd if=\"" + copy + "\" of=\"" + device + "\" bs=131072";
  VXM_LOG_OP(LOG_ERR, kOp, "command=[%s]", cmd.c_str());
  std::string in = "if=" + vxm::ChildArg(copy), out = "of=" + vxm::ChildArg(device);
  if (VLIBCExecl("/bin/dd", VLIBC_FORK_TOOL, in.c_str(), out.c_str(), "bs=131072", nullptr) != 0)
    return -1;
  VORNMTDFISEntry entry = VORNMTDFISEntryMake(name.c_str(), address, size, datalen);
  if (VORNMTDModifyFISEntry(gszDevMtdPartition, &entry) != 0) {
    VXM_LOG_NAMED(LOG_ERR, kOp, "VORNMTDModifyFISEntry() fail");
    return -1;
  }
  return 0;
}

}  // namespace

int UPDTRollBack(void* fis, int count) {
  if (!fis || count <= 0) {
    UPDT_FLASH_LOG("parameter error ");
    return -1;
  }
  // A partition that cannot be put back does not keep the others from it.
  int result = 0;
  for (int i = 0; i < gBootFileTableCount; ++i) {
    const UPDTPatchInfo& row = gBootFileTable[i];
    if (row.fneedupdate != 1) {
      VXM_LOG_NAMED(LOG_ERR, kOp, "skip recoverying [%s]", row.part);
      continue;
    }
    if (RestorePartition(fis, count, i, row.part) != 0) result = -1;
  }
  return result;
}
