#include "updater/outcome.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/root.h"
#include "platform/sys.h"
#include "updater/boot/backup_record.h"
#include "updater/boot/boot_files.h"
#include "updater/boot/boot_util.h"
#include "updater/boot/flash_update.h"
#include "updater/boot_device.h"
#include "updater/progress.h"
#include "updater/recovery.h"
#include "updater/service_reason.h"
#include "updater/staging.h"
#include "updater/updater_globals.h"
#include "updater/updt_log.h"
#include "vlibc/errstate.h"
#include "vlibc/file.h"
#include "vlibc/proc.h"

namespace {

constexpr const char* kSrc = kSrcUpdater;
constexpr const char* kResetReasonBuild = "7135";

}  // namespace

void UPDTRemoveFlashBackup() {
  // The records go first: a folder half removed must not pass for the
  // backup of an unfinished update.
  updt::boot::DropBackupRecords();
  std::string folder = vxm::boot::PatchPath(vxm::boot::kBackupFolder);
  std::string arg = vxm::ChildArg(folder);
  int r = VLIBCExeclDetached("/bin/rm", "-rf", arg.c_str(), nullptr);
  if (r != 0) UPDT_LOG(kSrc, "fail to remove %s [%d]", folder.c_str(), r);
}

void UPDTRollbackPath(UPDTRun& run) {
  // What the backup folder must be kept for, when anything.
  const char* keptFor = nullptr;
  if (!run.flashSkipped && !gblGroupUpdate) {
    bool bootFilesBack = true;
    if (run.usbBoot && !run.bootFilesRestored) bootFilesBack = UPDTBootPartitionFilesRestore() == 0;
    if (gblEmmcBoot && UPDTEmmcBootFilesRestore() != 0) bootFilesBack = false;
    if (!bootFilesBack) {
      UPDTReportBootFilesNotRestored();
      // Its record has the rerun keep vornb@ckup, where a partition left
      // with some old files and some new would otherwise be saved over the
      // only copies.
      keptFor = "the boot files' record";
    }
    if (run.fisRead && UPDTRollBack(run.fis.data(), run.fisCount) < 0) {
      UPDT_LOG(kSrc, "UPDTRollBack() fail");
      // The old images now live only in the backup folder.
      keptFor = "the flash images";
    }
    UPDTCleanUpgradeFiles();
  }
  if (keptFor) {
    UPDT_LOG(kSrc, "keep %s/%s for %s", gszPatchDir, vxm::boot::kBackupFolder, keptFor);
    return;
  }
  UPDTRemoveFlashBackup();
}

void UPDTFailureReport(int code) {
  char build[16] = "";
  if (VLIBCFileGetKeyValue("/etc.defaults/VERSION", "buildnumber", build, sizeof build, 0) < 0) {
    UPDT_LOG(kSrc, "Failed to get build number " VLIBC_ERR_FMT, VLIBC_ERR_ARGS);
    build[0] = '\0';
  }
  if (std::strcmp(build, kResetReasonBuild) == 0) {
    UPDT_LOG(kSrc, "Start reset reason for v.%s ", build);
    UPDTServiceReasonReset();
  } else {
    UPDT_LOG(kSrc, "No need to reset reason for v.%s ", build);
  }
  char line[256];
  std::snprintf(line, sizeof line, "Failed to accomplish the update! (errno = %d)", code);
  UPDT_LOG(kSrc, "%s", line);
  UPDTLogWrite(line);
}

namespace {

// Sync and the final record, after the report.
int EndRun(UPDTRun& run) {
  if (run.code != 0) UPDTFailureReport(run.code);
  if (UPDTSyncRootFs() != 0) UPDT_LOG(kSrc, "Failed to flush root fs");
  UPDTProgressWriteAlways(run.stage, -run.code);
  return run.code;
}

}  // namespace

int UPDTReleaseAndReport(UPDTRun& run) {
  if (run.driverBufferTaken) {
    errno = 0;
    if (vxm::sys::platformCall405(0) < 0) {
      int e = errno;
      UPDT_LOG(kSrc, "fail to malloc mtd driver buffer, error = %d, %s", e, std::strerror(e));
      if (e != ENOSYS) {
        UPDTSetExtraMsg(kSrc, "Please reboot the system and upgrade immediately.");
        run.FailInTail(kUPDTDriverBuffer);
      }
    }
    run.driverBufferTaken = false;
  }
  run.fis.clear();
  run.fis.shrink_to_fit();
  run.fisCount = 0;
  if (run.savedDir) {
    if (!run.savedDir->Return()) run.FailInTail(kUPDTReturnToSavedDir);
    run.savedDir.reset();
  }
  return EndRun(run);
}

int UPDTFinishRun(UPDTRun& run, UPDTPhaseEnd end) {
  if (!run.savedDir && run.code == kUPDTOpenCurrentDir) return EndRun(run);
  if (end == UPDTPhaseEnd::kRollback || (end == UPDTPhaseEnd::kGoOn && run.code != 0)) {
    UPDTRollbackPath(run);
  } else if (end == UPDTPhaseEnd::kGoOn) {
    UPDTRemoveFlashBackup();
  }
  return UPDTReleaseAndReport(run);
}
