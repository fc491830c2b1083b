// Files of the boot partition: presence check, backup into the volume's
// backup folder, installation with the rebuilt checksum list, verification
// and restore. The boot partition is mounted on kBootMountPoint and the
// working directory is the patch directory while these run.
#pragma once

#include "boot/patch_info.h"

inline constexpr const char* kBootMountPoint = "/tmp/bootmnt";
inline constexpr const char* kBootBackupFolder = "vornb@ckup";

int VORNBootInitPatch(UPDTPatchInfo* rows, int count);
int UPDTBootFilesBackup(const UPDTPatchInfo* rows, int count);
int UPDTPatchFilesInstall(const UPDTPatchInfo* rows, int count, int keepList);
// A folder of boot files against its checksum list; 0 when good.
int VORNBootVerifyPatch(const char* dir);
int UPDTBootFilesRestore(const UPDTPatchInfo* rows, int count);
// While an update is unfinished its backup holds the files from before it:
// a rerun of the same update keeps that backup (1) instead of saving the
// files that the first run already replaced. The record is taken after
// the backup and before the first file is installed; without it the backup
// is kept too when the partition already holds each of the patch's images
// and vornb@ckup a copy of each. Beside a damaged record in b@ckup only
// that evidence keeps it, and UPDTBootFilesBackup refuses (-1). 0: a new
// backup may be taken. -1: the record of other rows (another patch), after
// a line that names the update to run again; nothing may be backed up.
int UPDTBootFilesBackupKept(const UPDTPatchInfo* rows, int count);
int UPDTBootFilesBackupRecord(const UPDTPatchInfo* rows, int count);
