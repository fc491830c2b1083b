// Records that an update keeps in the patch's flash backup folder while it
// is unfinished: they tell a rerun of the same update which backups still
// hold the boot device as it was before the first run. Each is replaced
// whole (temporary file, sync, rename) and read back only when it is a
// small regular file; the folder's removal drops them first.
#pragma once

#include <string>

namespace updt::boot {

// The boot files saved in the volume's vornb@ckup.
inline constexpr const char* kBootFilesRecord = "boot_files.saved";
// The flash update's plan: the directory before and after, and the images.
inline constexpr const char* kFlashPlanRecord = "flash.plan";

bool WriteBackupRecord(const char* name, const std::string& text);
// false when the record is missing, not a regular file or implausibly large.
bool ReadBackupRecord(const char* name, std::string* text);
void DropBackupRecords();

}  // namespace updt::boot
