// The record that vornb@ckup holds the boot files from before the update:
// a rerun of the same update keeps that backup.

#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "boot/boot_settings.h"
#include "core/file_regular.h"
#include "platform/io.h"
#include "platform/sys.h"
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

// Two regular files with the same bytes, read a block at a time: boot
// images are too large to hold whole.
bool SameContent(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  vxm::UniqueFd fa(vlibc::file::OpenRegular(a.c_str(), O_RDONLY | O_NOFOLLOW, &sa));
  vxm::UniqueFd fb(vlibc::file::OpenRegular(b.c_str(), O_RDONLY | O_NOFOLLOW, &sb));
  if (!fa || !fb || sa.st_size != sb.st_size) return false;
  char ba[32768], bb[sizeof ba];
  for (;;) {
    const ssize_t na = vxm::io::ReadFull(fa.get(), ba, sizeof ba);
    const ssize_t nb = vxm::io::ReadFull(fb.get(), bb, sizeof bb);
    if (na < 0 || na != nb || std::memcmp(ba, bb, static_cast<size_t>(na)) != 0) return false;
    if (na == 0) return true;
  }
}

// Of that type itself, not a link to one.
bool IsA(const std::string& path, mode_t type) {
  struct stat st;
  return vxm::sys::lstat(path.c_str(), &st) == 0 && (st.st_mode & S_IFMT) == type;
}

// The partition already holds every image of the patch and vornb@ckup a
// copy of each: an earlier run of this update replaced the files, and its
// record is gone. A new backup would save the patch's files in place of
// the only copy of the old ones.
bool ReplacedByAnEarlierRun(const UPDTPatchInfo* rows, int count) {
  const std::string folder = updt::boot::Join(gszVolumePath, kBootBackupFolder);
  if (!IsA(folder, S_IFDIR)) return false;
  int replaced = 0;
  for (int i = 0; i < count; ++i) {
    const UPDTPatchInfo& row = rows[i];
    if (row.fneedupdate != 1) continue;
    if (!row.part || !row.file || !IsA(updt::boot::Join(folder, row.part), S_IFREG) ||
        !SameContent(updt::boot::Join(kBootMountPoint, row.part), vxm::boot::PatchPath(row.file)))
      return false;
    ++replaced;
  }
  return replaced > 0;
}

}  // namespace

int UPDTBootFilesBackupKept(const UPDTPatchInfo* rows, int count) {
  std::string text;
  // None is taken at its word beside a damaged one (the flash plan too: on
  // eMMC the flash follows). Then only the partition's own evidence keeps
  // the backup; else the backup refuses, before a file changes.
  const updt::boot::RecordRead read =
      updt::boot::ReadBackupRecord(updt::boot::kBootFilesRecord, &text);
  if (!updt::boot::BackupRecordDamaged() && read == updt::boot::RecordRead::kRead) {
    // The record of other rows still vouches for its copies, which a new
    // backup would take again from what the partition holds now.
    if (text != RecordText(rows, count)) {
      updt::boot::ReportUnfinishedUpdate(updt::boot::kBootFilesRecord, text);
      return -1;
    }
    UPDT_BOOT_LOG("keep the boot files that an unfinished update saved in %s/%s", gszVolumePath,
                  kBootBackupFolder);
    return 1;
  }
  if (!ReplacedByAnEarlierRun(rows, count)) return 0;
  UPDT_BOOT_LOG(
      "the boot files are already the patch's: keep the backup that an earlier run "
      "took in %s/%s",
      gszVolumePath, kBootBackupFolder);
  return 1;
}

int UPDTBootFilesBackupRecord(const UPDTPatchInfo* rows, int count) {
  if (updt::boot::WriteBackupRecord(updt::boot::kBootFilesRecord, RecordText(rows, count)))
    return 0;
  UPDT_BOOT_LOG("fail to record the backup of the boot files [%m]");
  return -1;
}
