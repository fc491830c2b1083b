// Records that an update keeps in the patch's flash backup folder while it
// is unfinished: they tell a rerun of the same update which backups still
// hold the boot device as it was before the first run. Each is replaced
// whole (temporary file, sync, rename) with a sum line at its end, and
// read back only when it is a small regular file whose sum holds, in a
// real folder; the folder's removal drops them first.
#pragma once

#include <string>

namespace updt::boot {

// The boot files saved in the volume's vornb@ckup.
inline constexpr const char* kBootFilesRecord = "boot_files.saved";
// The flash update's plan: the directory before and after, and the images.
inline constexpr const char* kFlashPlanRecord = "flash.plan";

enum class RecordRead {
  kAbsent,
  kRead,
  // Something stands in the record's place that is not a whole record: a
  // damaged medium, a cut file, an entry the updater never writes there,
  // or anything but a real folder in the backup folder's place.
  kDamaged,
};

bool WriteBackupRecord(const char* name, const std::string& text);
// The text as written, without its sum line, when kRead. A boot-files
// record of the build before the sum line (its lines alone, each of that
// form) is read as it stands.
RecordRead ReadBackupRecord(const char* name, std::string* text);
// "damaged backup record [PATH]" for the record of that name, or for the
// folder when it is no real folder.
std::string DamagedRecordLine(const char* name);
// A record is present but damaged. While one is, the folders' copies may
// be the only ones left of the machine from before the update, and nothing
// tells what they hold: no backup may delete, overwrite or take them again.
bool BackupRecordDamaged();
// true, after a line that names the record in syslog and the update log,
// when a backup must not run for a damaged record.
bool BackupBarredByDamagedRecord();
// For a run that found the intact record `name` (its text as read) of an
// unfinished update and will not finish that update: a line in syslog and
// the update log names the record and the update to run again first.
void ReportUnfinishedUpdate(const char* name, const std::string& text);
// For a run that never takes up an unfinished update (a group update, a
// patch without a boot-device update): true, after the line for the first
// record found, damaged or whole, when one is there.
bool BarredByUnfinishedUpdate();
// Removes the records, only from a real folder.
void DropBackupRecords();

}  // namespace updt::boot
