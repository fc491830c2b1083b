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
    vxm::log::Syslog(LOG_ERR, "%s(%d): get idx of partition %d [%s] fail", kOp, __LINE__, row,
                     part);
    return -1;
  }
  const char* device = SzUPDTGetDeviceByName(part);
  if (!device) {
    vxm::log::Syslog(LOG_ERR, "%s(%d): fail to get device path", kOp, __LINE__);
    return -1;
  }
  const uint32_t address = VORNFISRecordAddress(fis, idx);
  const uint32_t size = VORNFISRecordSize(fis, idx);
  const uint32_t datalen = VORNFISRecordDataLength(fis, idx);
  if (VORNMTDModifyPartitionSize(device, address, size) != 0) {
    vxm::log::Syslog(LOG_ERR, "%s: VORNMTDModifyPartitionSize() fail", kOp);
    return -1;
  }
  if (VORNMTDUnlock(device) != 0) {
    vxm::log::Syslog(LOG_ERR, "%s: unlock [%s] fail", kOp, device);
    return -1;
  }
  vxm::log::Syslog(LOG_ERR, "%s:%d(%s) VORNMTDErasePartition(%s)...", kSrcUtil, __LINE__, kOp,
                   device);
  if (VORNMTDErasePartition(device) != 0) {
    vxm::log::Syslog(LOG_ERR, "%s: VORNMTDErasePartition() fail", kOp);
    return -1;
  }
  const std::string name = VORNFISRecordName(fis, idx);
  const std::string copy =
      updt::boot::Join(vxm::boot::PatchPath(vxm::boot::kBackupFolder), "mtd_" + name);
  std::string cmd = "/bin/dd if=\"" + copy + "\" of=\"" + device + "\" bs=131072";
  vxm::log::Syslog(LOG_ERR, "%s(%d): command=[%s]", kOp, __LINE__, cmd.c_str());
  std::string in = "if=" + vxm::ChildArg(copy), out = "of=" + vxm::ChildArg(device);
  if (VLIBCExecl("/bin/dd", VLIBC_FORK_TOOL, in.c_str(), out.c_str(), "bs=131072", nullptr) != 0)
    return -1;
  VORNMTDFISEntry entry = VORNMTDFISEntryMake(name.c_str(), address, size, datalen);
  if (VORNMTDModifyFISEntry(gszDevMtdPartition, &entry) != 0) {
    vxm::log::Syslog(LOG_ERR, "%s: VORNMTDModifyFISEntry() fail", kOp);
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
      vxm::log::Syslog(LOG_ERR, "%s: skip recoverying [%s]", kOp, row.part);
      continue;
    }
    if (RestorePartition(fis, count, i, row.part) != 0) result = -1;
  }
  return result;
}
