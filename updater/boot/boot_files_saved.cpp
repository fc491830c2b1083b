// The record that vornb@ckup holds the boot files from before the update:
// a rerun of the same update keeps that backup.

#include <string>

#include "updater/boot/backup_record.h"
#include "updater/boot/boot_files.h"
#include "updater/boot/boot_util.h"
#include "updater/updater_globals.h"

namespace {

// What the record says for these rows: the folder and every file saved.
std::string RecordText(const UPDTPatchInfo* rows, int count) {
  std::string text = "folder=" + updt::boot::Join(gszVolumePath, kBootBackupFolder) + "\n";
  for (int i = 0; i < count; ++i)
    if (rows[i].fneedupdate == 1 && rows[i].part)
      text += std::string("part=") + rows[i].part + "\n";
  return text;
}

}  // namespace

int UPDTBootFilesBackupKept(const UPDTPatchInfo* rows, int count) {
  std::string text;
  // Anything but the record of these very rows is no record.
  if (!updt::boot::ReadBackupRecord(updt::boot::kBootFilesRecord, &text) ||
      text != RecordText(rows, count))
    return 0;
  UPDT_BOOT_LOG("keep the boot files that an unfinished update saved in %s/%s", gszVolumePath,
                kBootBackupFolder);
  return 1;
}

int UPDTBootFilesBackupRecord(const UPDTPatchInfo* rows, int count) {
  if (updt::boot::WriteBackupRecord(updt::boot::kBootFilesRecord, RecordText(rows, count)))
    return 0;
  UPDT_BOOT_LOG("fail to record the backup of the boot files [%m]");
  return -1;
}
