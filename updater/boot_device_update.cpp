#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "boot/boot_lock.h"
#include "boot/flash_patch_info.h"
#include "boot/flash_template.h"
#include "boot/mtd.h"
#include "boot/patch_info.h"
#include "platform/root.h"
#include "platform/sys.h"
#include "updater/boot/backup_record.h"
#include "updater/boot/boot_files.h"
#include "updater/boot/boot_util.h"
#include "updater/boot/flash_update.h"
#include "updater/boot_device.h"
#include "updater/patch_files_check.h"
#include "updater/progress.h"
#include "updater/run.h"
#include "updater/staging.h"
#include "updater/updater_globals.h"
#include "updater/updt_log.h"
#include "vlibc/proc.h"
#include "volume/fs_mounts.h"
#include "volume/volume.h"

namespace {

#define LOG(fmt, ...) UPDT_LOG(kSrcUpdater, fmt, ##__VA_ARGS__)

constexpr const char* kEmmcBootDevice = "/dev/sda4";
constexpr const char* kBootLoaderScript = "uboot_do_upd.sh";

const UPDTPatchInfo kBootFileTemplate[] = {
    {"zImage", "zImage", 0, 0, 0, 0, 0, 0, 1},
    {"rd.gz", "rd.bin", 0, 0, 0, 0, 0, 0, 1},
    {"vendor", "vendor", 0, 0, 0, 0, 0, 0, 0},
};
constexpr const auto& kFlashTemplate = kUPDTFlashTemplate;
const UPDTPartitionDevice kDeviceTemplate[] = {
    {"RedBoot", "/dev/mtd0"}, {"zImage", "/dev/mtd1"},         {"rd.gz", "/dev/mtd2"},
    {"vendor", "/dev/mtd3"},  {"RedBoot Config", "/dev/mtd4"}, {"FIS directory", "/dev/mtd5"},
};

}  // namespace

UPDTPatchInfo gEmmcBootFileTable[kUPDTEmmcBootFileRows] = {};

namespace {

template <size_t M, size_t N>
int Fill(UPDTPatchInfo (&table)[M], const UPDTPatchInfo (&tmpl)[N]) {
  static_assert(N <= M);
  std::memset(table, 0, sizeof table);
  std::memcpy(table, tmpl, sizeof tmpl);
  return static_cast<int>(N);
}

UPDTPhaseEnd Fail(UPDTRun& run, int code, char stage = 'P',
                  UPDTPhaseEnd end = UPDTPhaseEnd::kTail) {
  run.Fail(code, stage);
  return end;
}

// Runs the patch's boot loader script; only a shell that cannot be started
// counts as a failure.
int VORNRedBootUpdCheckAndApply() {
  struct stat st;
  if (vxm::sys::stat(kBootLoaderScript, &st) != 0) {
    VXM_LOG_FUNC(LOG_ERR, "Skip bootloader update, no %s exists", kBootLoaderScript);
    return 0;
  }
  // The script runs in the patch directory, as it expects.
  const VLIBCForkFlags flags = VLIBC_FORK_TOOL & ~VLIBC_FORK_CHDIR_ROOT;
  const std::string script = vxm::ChildArg(vxm::boot::PatchPath(kBootLoaderScript));
  int rc = gblGroupUpdate ? VLIBCExecl("/bin/sh", flags, script.c_str(), "-g", nullptr)
                          : VLIBCExecl("/bin/sh", flags, script.c_str(), nullptr);
  if (rc < 0) {
    vxm::log::Syslog(LOG_ERR, "%s(%d):Execute %s Error", __func__, __LINE__, kBootLoaderScript);
    return -1;
  }
  return 0;
}

// A mounted boot-file partition: the end of the scope releases it, unless
// Release() did so first.
class BootMount {
 public:
  BootMount(bool (*mount)(), int (*unmount)()) : mount_(mount), unmount_(unmount) {}
  BootMount(const BootMount&) = delete;
  BootMount& operator=(const BootMount&) = delete;
  ~BootMount() {
    if (held_) unmount_();
  }
  bool Mount() {
    held_ = mount_();
    return held_;
  }
  // The release at once, with its result.
  int Release() {
    held_ = false;
    return unmount_();
  }

 private:
  bool (*mount_)();
  int (*unmount_)();
  bool held_ = false;
};

// The device on top of the mount point, "" when nothing is mounted there.
std::string MountedOn(const char* mountPoint) {
  std::string device;
  vxm::volume::MountTable table;
  if (!table) return device;
  while (const struct mntent* ent = table.Next())
    if (std::strcmp(ent->mnt_dir, mountPoint) == 0) device = ent->mnt_fsname;
  return device;
}

// A holder of the boot lock that died left its mount behind (the lock went
// back with it, the mount did not): with the lock taken nobody else may
// have the partition mounted, so that mount goes and the mount is tried
// once more.
bool MountBootPartitions() {
  if (VORNBootPartitionMount() == 0) return true;
  if (!VORNBootWait()) return false;
  const bool stale = MountedOn(kBootMountPoint) == vxm::boot::BootPartitionDevice();
  if (stale) {
    LOG("unmount [%s] from [%s], left by a run that died holding the boot lock",
        vxm::boot::BootPartitionDevice(), kBootMountPoint);
    vxm::sys::umount(kBootMountPoint);
  }
  VORNBootSignal();
  return stale && VORNBootPartitionMount() == 0;
}

// The boot partitions of the removable boot device, under the boot lock.
BootMount BootPartitions() { return {MountBootPartitions, VORNBootPartitionUmount}; }

// The files' backup, or the one that an unfinished run of this update took
// before it replaced them.
bool SaveBootFiles(const UPDTPatchInfo* rows, int n) {
  const int kept = UPDTBootFilesBackupKept(rows, n);
  if (kept != 0) return kept > 0;
  return UPDTBootFilesBackup(rows, n) == 0 && UPDTBootFilesBackupRecord(rows, n) == 0;
}

// Files that never verified, or a failed install, must not stay as the
// boot files: what the restore could not put back is reported.
void RestoreBootFiles(const UPDTPatchInfo* rows, int n) {
  if (UPDTBootFilesRestore(rows, n) != 0) UPDTReportBootFilesNotRestored();
}

// Installs the files and, unless a small update keeps the partition's
// list, verifies them on the partition mounted afresh, installing again
// after a mismatch: five tries, five seconds apart.
UPDTPhaseEnd InstallAndVerify(UPDTRun& run, BootMount& boot, const UPDTPatchInfo* rows, int n) {
  for (int j = 0;; ++j) {
    if (UPDTPatchFilesInstall(rows, n, run.smallUpdate) != 0) {
      LOG("failed to install images");
      if (!gblGroupUpdate) RestoreBootFiles(rows, n);
      return Fail(run, kUPDTBootFilesInstall);
    }
    UPDTProgressWrite('P', 60);
    if (run.smallUpdate) return UPDTPhaseEnd::kGoOn;
    // Read back what reached the medium, not the page cache.
    boot.Release();
    updt::boot::BootPartitionPause();
    if (!boot.Mount()) {
      LOG("fail to unlock boot partition");
      // Files written and never verified stay over the old system unless
      // the rollback puts the old ones back.
      return Fail(run, kUPDTBootPartition, 'P',
                  gblGroupUpdate ? UPDTPhaseEnd::kTail : UPDTPhaseEnd::kRollback);
    }
    if (VORNBootVerifyPatch(kBootMountPoint) == 0) return UPDTPhaseEnd::kGoOn;
    LOG("failed to verify images, retry %d", j);
    if (gblGroupUpdate) return Fail(run, kUPDTBootPartition);
    if (j + 1 == updt::boot::kBootPartitionTries) {
      // Files that never verified must not stay as the boot files; what
      // could not be put back now, the rollback tries again and reports.
      run.bootFilesRestored = UPDTBootFilesRestore(rows, n) == 0;
      return Fail(run, kUPDTBootPartition, 'P', UPDTPhaseEnd::kRollback);
    }
  }
}

// The boot partitions of the removable boot device, under the boot lock.
UPDTPhaseEnd BootPartitionLayout(UPDTRun& run) {
  UPDTPatchInfo* rows = gBootFileTable;
  const int n = gBootFileTableCount;
  BootMount boot = BootPartitions();
  if (!boot.Mount()) {
    LOG("fail to unlock boot partition");
    return Fail(run, kUPDTBootPartition);
  }
  UPDTProgressWrite('P', 10);
  if (VORNBootInitPatch(rows, n) != 0) {
    LOG("fail to initialize patch info");
    return Fail(run, kUPDTPatchInfoInit);
  }
  UPDTProgressWrite('P', 30);
  if (!gblGroupUpdate && !SaveBootFiles(rows, n)) {
    LOG("failed to backup images");
    return Fail(run, kUPDTBootBackup);
  }
  UPDTProgressWrite('P', 40);
  const UPDTPhaseEnd installed = InstallAndVerify(run, boot, rows, n);
  if (installed != UPDTPhaseEnd::kGoOn) return installed;
  UPDTProgressWrite('P', 70);
  if (boot.Release() != 0) {
    LOG("fail to lock boot partition");
    run.Fail(kUPDTBootPartition, 'P');
  }
  UPDTProgressWrite('P', 80);
  UPDTProgressWrite('P', 100);
  LOG("==== Finish flash update ====");
  return UPDTPhaseEnd::kGoOn;
}

// /dev/sda4 on /tmp/bootmnt; false when it is not mounted there afterwards.
bool MountEmmcBoot() {
  if (VLIBCExecl("/bin/mkdir", VLIBC_FORK_TOOL, "-p", vxm::ChildArg(kBootMountPoint).c_str(),
                 nullptr) != 0) {
    LOG("Fail to make directory [%s]", kBootMountPoint);
    return false;
  }
  VORNFSInfo* info = nullptr;
  VORNFSInfoGet(kBootMountPoint, &info);
  bool mounted = info && std::strcmp(info->szDevice, kEmmcBootDevice) == 0;
  VORNFSInfoFree(info);
  if (mounted) {
    LOG("root [%s] is already mounted on [%s]", kEmmcBootDevice, kBootMountPoint);
    return true;
  }
  if (VLIBCExecl("/bin/mount", VLIBC_FORK_TOOL, vxm::ChildArg(kEmmcBootDevice).c_str(),
                 vxm::ChildArg(kBootMountPoint).c_str(), nullptr) != 0) {
    LOG("Fail to mount volume [%s] on [%s]", kEmmcBootDevice, kBootMountPoint);
    return false;
  }
  return true;
}

BootMount EmmcBoot() {
  return {MountEmmcBoot, [] { return UPDTUmount(kBootMountPoint); }};
}

UPDTPhaseEnd EmmcLayout(UPDTRun& run) {
  UPDTPatchInfo* rows = gEmmcBootFileTable;
  const int n = kUPDTEmmcBootFileRows;
  BootMount boot = EmmcBoot();
  // Without the partition the files would land in the bare mount point.
  if (!boot.Mount()) return Fail(run, kUPDTBootPartition);
  UPDTProgressWrite('P', 10);
  if (VORNBootInitPatch(rows, n) < 0) {
    LOG("Fail to initialize patch info");
    return Fail(run, kUPDTPatchInfoInit);
  }
  UPDTProgressWrite('P', 20);
  if (!gblGroupUpdate && !SaveBootFiles(rows, n)) {
    LOG("failed to backup images");
    return Fail(run, kUPDTBootBackup);
  }
  UPDTProgressWrite('P', 30);
  if (UPDTPatchFilesInstall(rows, n, run.smallUpdate) != 0) {
    LOG("failed to install images");
    if (!gblGroupUpdate) RestoreBootFiles(rows, n);
    return Fail(run, kUPDTBootFilesInstall);
  }
  UPDTProgressWrite('P', 40);
  // A kept list still describes the old files: there is nothing to verify.
  if (!run.smallUpdate && VORNBootVerifyPatch(kBootMountPoint) != 0) {
    LOG("failed to verify images");
    if (!gblGroupUpdate) RestoreBootFiles(rows, n);
    return Fail(run, kUPDTBootPartition);
  }
  UPDTProgressWrite('P', 50);
  return UPDTPhaseEnd::kGoOn;
}

// The FIS directory into run.fis; false, with the run's code, when it
// cannot be read.
bool ReadFisDirectory(UPDTRun& run) {
  int length = 0;
  if (VORNMTDGetPartitionInfo(gszDevMtdPartition, nullptr, 0, &length) < 0) {
    LOG("fail to get partition info");
    run.Fail(kUPDTFisRead, 'P');
    return false;
  }
  try {
    run.fis.assign(static_cast<size_t>(length > 0 ? length : 0), 0);
  } catch (const std::bad_alloc&) {
    LOG("malloc fail, errno = %d, %s", ENOMEM, strerror(ENOMEM));
    run.Fail(kUPDTFisBuffer, 'P');
    return false;
  }
  void* fis = run.fis.data();
  int count = VORNMTDGetPartitionInfo(gszDevMtdPartition, fis, length, &length);
  if (count < 0) {
    LOG("fail to get partition info");
    run.Fail(kUPDTFisRead, 'P');
    return false;
  }
  run.fisCount = count;
  run.fisRead = true;
  LOG("number of partitions = [%d]", count);
  for (int i = 0; i < count; ++i)
    LOG("[%s]  0x%08X  0x%08X  0x%08X\n", VORNFISRecordName(fis, i).c_str(),
        VORNFISRecordAddress(fis, i), VORNFISRecordSize(fis, i), VORNFISRecordDataLength(fis, i));
  return true;
}

// The records of an unfinished update guard the only copies of the boot
// device from before it, whatever the run that finds them: it takes up
// that update (the same update run again finishes the recorded flash
// plan) or stops before it touches the boot device, the copies kept.
UPDTPhaseEnd TakeUpUnfinishedUpdate(UPDTRun& run) {
  // A group update takes no backup and rolls nothing back.
  if (gblGroupUpdate) {
    return updt::boot::BarredByUnfinishedUpdate() ? Fail(run, kUPDTBootBackup)
                                                  : UPDTPhaseEnd::kGoOn;
  }
  std::string text;
  // Only the flash has a plan; a damaged one stops the backup later.
  if (run.usbBoot || updt::boot::ReadBackupRecord(updt::boot::kFlashPlanRecord, &text) !=
                         updt::boot::RecordRead::kRead)
    return UPDTPhaseEnd::kGoOn;
  // On eMMC the flash follows the boot files: the plan is read before them.
  if (!ReadFisDirectory(run)) return UPDTPhaseEnd::kTail;
  // The same update finishes the plan, and a rollback goes back to the
  // directory from before it.
  std::vector<unsigned char> before;
  const int resumed = UPDTFlashPlanResume(run.fis.data(), run.fisCount, &before);
  if (resumed < 0) return Fail(run, kUPDTBootBackup);
  if (resumed == 1) {
    run.fis = std::move(before);
    run.flashResumed = true;
  }
  return UPDTPhaseEnd::kGoOn;
}

// "X.Y.Z.BUILD", as the upgrade's log line names the patch.
std::string PatchVersionText(const UPDTPatchVersion& patch) {
  if (patch.productversion[0] == '\0' || patch.buildnumber <= 0) return "";
  return std::string(patch.productversion) + "." + std::to_string(patch.buildnumber);
}

UPDTPhaseEnd RawFlashSteps(UPDTRun& run, bool emmc) {
  if (!run.fisRead && !ReadFisDirectory(run)) return UPDTPhaseEnd::kTail;
  void* fis = run.fis.data();
  const int count = run.fisCount;
  UPDTProgressWrite('P', emmc ? 60 : 10);
  // A resumed plan has its rows and its backup already.
  const bool backUp = !gblGroupUpdate && !run.flashResumed;
  if (!run.flashResumed) {
    // The saved partitions may be all that is left of the flash from
    // before an unfinished update: nothing is planned over them, not even
    // a refusal of the directory they would explain, and the backup never
    // runs.
    if (backUp && updt::boot::BackupBarredByDamagedRecord()) return Fail(run, kUPDTBootBackup);
    if (UPDTInitPatchInfo(fis, count) < 0) {
      LOG("fail to initialize patch info ");
      return Fail(run, kUPDTPatchInfoInit);
    }
  }
  UPDTProgressWrite('P', emmc ? 70 : 20);
  if (backUp) {
    UPDTFlashPlanSetPatch(PatchVersionText(run.patch));
    if (UPDTBackupOldPartition(fis, count) < 0) {
      LOG("fail to backup old patch info ");
      return Fail(run, kUPDTBootBackup);
    }
  }
  UPDTProgressWrite('P', emmc ? 80 : 60);
  if (UPDTDoPatch(fis, count) < 0) {
    LOG("fail to patch new binaries!!");
    return Fail(run, kUPDTFlashWrite, 'P', UPDTPhaseEnd::kRollback);
  }
  UPDTProgressWrite('P', 100);
  LOG("==== Finish flash update ====");
  return UPDTPhaseEnd::kGoOn;
}

}  // namespace

void UPDTReportBootFilesNotRestored() {
  // A reboot would start the patch's kernel over the old system: the user
  // must hear it, in syslog and in the update log.
  const std::string line = "The old boot files were not put back, their copies are in " +
                           updt::boot::Join(gszVolumePath, kBootBackupFolder) +
                           ". Run the same update again before a reboot.";
  LOG("%s", line.c_str());
  UPDTLogWrite(line.c_str());
}

int UPDTEmmcBootFilesRestore() {
  // A machine that boots from its removable boot partition never filled the
  // eMMC table: there is nothing of it to put back.
  if (gEmmcBootFileTable[0].part == nullptr) return 0;
  BootMount boot = EmmcBoot();
  if (!boot.Mount()) return -1;
  return UPDTBootFilesRestore(gEmmcBootFileTable, kUPDTEmmcBootFileRows);
}

int UPDTBootPartitionFilesRestore() {
  if (gBootFileTable[0].part == nullptr) return 0;
  BootMount boot = BootPartitions();
  // A mount refused now may pass a moment later: as many tries as the
  // verification has.
  for (int j = 0; !boot.Mount(); ++j) {
    if (j + 1 == updt::boot::kBootPartitionTries) {
      LOG("fail to unlock boot partition");
      return -1;
    }
    updt::boot::BootPartitionPause();
  }
  int rc = UPDTBootFilesRestore(gBootFileTable, gBootFileTableCount);
  if (boot.Release() != 0) LOG("fail to lock boot partition");
  return rc;
}

UPDTPhaseEnd UPDTBootDeviceUpdate(UPDTRun& run) {
  LOG("==== Start flash update ====");
  const bool emmc = !run.usbBoot && gblEmmcBoot;
  if (run.usbBoot) {
    gBootFileTableCount = Fill(gBootFileTable, kBootFileTemplate);
    LOG("The VornBoot partitions exist.");
  } else {
    if (emmc) {
      Fill(gEmmcBootFileTable, kBootFileTemplate);
      LOG("The Emmc exist.");
    }
    std::strcpy(gszDevMtdPartition, "/dev/mtd5");
    gBootFileTableCount = Fill(gBootFileTable, kFlashTemplate);
    std::memset(gPartitionDeviceTable, 0, sizeof gPartitionDeviceTable);
    std::memcpy(gPartitionDeviceTable, kDeviceTemplate, sizeof kDeviceTemplate);
    LOG("This is junior, gszDevMtdPartition=[%s]", gszDevMtdPartition);
  }

  // The patch directory the update entered at its start.
  if (vxm::sys::chdir(gszPatchDir) != 0) {
    LOG("fail to chdir, errno = %d, %s", errno, strerror(errno));
    return Fail(run, kUPDTEnterPatchDir, 'A');
  }

  UPDTProgressWrite('A', 10);
  errno = 0;
  if (vxm::sys::platformCall405(1) < 0 && errno != ENOSYS) {
    int e = errno;
    LOG("fail to malloc mtd driver buffer, error = %d, %s", e, strerror(e));
    UPDTSetExtraMsg(kSrcUpdater, "Please reboot the system and upgrade immediately.");
    return Fail(run, kUPDTDriverBuffer, 'A');
  }
  // The release follows the call, also on a kernel that lacks it (ENOSYS).
  run.driverBufferTaken = true;

  UPDTProgressWrite('P', 0);
  const UPDTPatchInfo* bootFiles = run.usbBoot ? gBootFileTable
                                   : emmc      ? gEmmcBootFileTable
                                               : nullptr;
  const int bootFileRows = run.usbBoot ? gBootFileTableCount : emmc ? kUPDTEmmcBootFileRows : 0;
  if (UPDTCheckPatchEntries(run, bootFiles, bootFileRows) != UPDTPhaseEnd::kGoOn)
    return UPDTPhaseEnd::kTail;
  if (TakeUpUnfinishedUpdate(run) != UPDTPhaseEnd::kGoOn) return UPDTPhaseEnd::kTail;
  if (VORNRedBootUpdCheckAndApply() != 0) {
    LOG("fail to check if the uboot update is needed");
    return Fail(run, kUPDTBootLoaderScript);
  }

  if (run.usbBoot) return BootPartitionLayout(run);
  if (emmc) {
    UPDTPhaseEnd end = EmmcLayout(run);
    if (end != UPDTPhaseEnd::kGoOn) return end;
  }
  return RawFlashSteps(run, emmc);
}
