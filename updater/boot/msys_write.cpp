// Shared by the MSys write and rollback: a partition written with dd, the
// device formatted into new partitions, the names of the saved copies.

#include <cstdint>
#include <string>

#include "boot/msys.h"
#include "platform/root.h"
#include "updater/boot/boot_util.h"
#include "updater/boot/flash_update.h"
#include "updater/boot/msys_internal.h"
#include "updater/progress.h"
#include "updater/updater_globals.h"
#include "vlibc/proc.h"

namespace updt::boot {

std::string MSysBackupCopy(const std::string& partition) {
  return Join(vxm::boot::PatchPath(vxm::boot::kBackupFolder), "mtd_" + partition);
}

int MSysWritePartition(const std::string& image, int index, const char* part, const char* operation,
                       bool operationInLog) {
  const std::string device = "/dev/mtd" + std::to_string(index);
  const std::string cmd = "/bin/dd if=\"" + image + "\" of=\"" + device + "\" bs=16384";
  if (operationInLog)
    VXM_LOG_OP(LOG_ERR, operation, "command=[%s]", cmd.c_str());
  else
    vxm::log::Syslog(LOG_ERR, "szCmd=[%s]", cmd.c_str());
  const std::string in = "if=" + vxm::ChildArg(image), out = "of=" + vxm::ChildArg(device);
  if (VLIBCExecl("/bin/dd", VLIBC_FORK_TOOL, in.c_str(), out.c_str(), "bs=16384", nullptr) != 0)
    return -1;
  UPDTProgressWrite('P', 65 + 5 * index);
  VXM_LOG_NAMED(LOG_ERR, operation, "Finish updating [%s]", part);
  return 0;
}

int MSysRepartition(const uint32_t (&sizes)[8], const char* operation) {
  uint32_t units[kUPDTMSysPartitions];
  for (int i = 0; i < kUPDTMSysPartitions; ++i) units[i] = UPDTMSysUnits(sizes[i]);
  if (UPDTMSysFormat(units, kUPDTMSysPartitions) != 0) {
    VXM_LOG_OP(LOG_ERR, operation, "fail to resize");
    return -1;
  }
  return 0;
}

}  // namespace updt::boot
