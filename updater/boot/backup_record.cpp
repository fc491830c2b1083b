// The unfinished update's records in the flash backup folder: written
// whole with a sum, read back only when small, regular and whole in a real
// folder, dropped together.

#include "updater/boot/backup_record.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cinttypes>
#include <cstdint>
#include <cstdio>

#include "boot/boot_settings.h"
#include "core/file_regular.h"
#include "platform/io.h"
#include "platform/sys.h"
#include "updater/boot/boot_util.h"
#include "updater/progress.h"

namespace updt::boot {

namespace {

// A plan of the largest FIS directory fits many times over.
constexpr off_t kMaxRecord = 1 << 20;

std::string Folder() { return vxm::boot::PatchPath(vxm::boot::kBackupFolder); }

uint64_t Sum(const std::string& text) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : text) h = (h ^ c) * 0x100000001b3ull;
  return h;
}

// "sum " and 16 hex digits: a cut anywhere in a record loses or breaks it.
constexpr char kSumWord[] = "sum ";
constexpr int kSumDigits = 16;
constexpr size_t kSumLine = sizeof kSumWord - 1 + kSumDigits + 1;

std::string SumLine(const std::string& body) {
  char line[kSumLine + 1];
  std::snprintf(line, sizeof line, "%s%0*" PRIx64 "\n", kSumWord, kSumDigits, Sum(body));
  return line;
}

// What stands in the folder's place: none, a real folder, or anything else.
enum class FolderIs { kAbsent, kFolder, kOther };

FolderIs FolderState() {
  struct stat st;
  if (vxm::sys::lstat(Folder().c_str(), &st) != 0)
    return errno == ENOENT ? FolderIs::kAbsent : FolderIs::kOther;
  return S_ISDIR(st.st_mode) ? FolderIs::kFolder : FolderIs::kOther;
}

// The boot-files record as the build before the sum line wrote it: the
// folder's line, then a line for each file saved. Written whole by rename,
// it is as trustworthy as one with its sum.
bool PreviousBootFilesForm(const std::string& whole) {
  if (whole.empty() || whole.back() != '\n') return false;
  size_t at = 0;
  for (bool first = true; at < whole.size(); first = false) {
    const size_t end = whole.find('\n', at);
    const std::string line = whole.substr(at, end - at);
    const std::string key = first ? "folder=" : "part=";
    if (line.size() <= key.size() || line.compare(0, key.size(), key) != 0 ||
        line.find('\0') != std::string::npos)
      return false;
    at = end + 1;
  }
  return true;
}

// The patch a record was written for (its "patch VERSION" line), "" when
// it does not say.
std::string RecordedPatch(const std::string& text) {
  static constexpr char kKey[] = "\npatch ";
  const size_t at = ("\n" + text).find(kKey);
  if (at == std::string::npos) return "";
  const size_t from = at + sizeof kKey - 2;
  return text.substr(from, text.find('\n', from) - from);
}

void ReportLine(const std::string& line) {
  UPDT_BOOT_LOG("%s", line.c_str());
  UPDTLogWrite(line.c_str());
}

}  // namespace

bool WriteBackupRecord(const char* name, const std::string& text) {
  const std::string folder = Folder();
  if (vxm::sys::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) return false;
  // A link in the folder's place would carry the record elsewhere.
  if (FolderState() != FolderIs::kFolder) return false;
  const std::string whole = text + SumLine(text);
  return vxm::io::ReplaceWhole(Join(folder, name).c_str(), whole.data(), whole.size(),
                               vxm::io::ReplaceOptions().Mode(0600));
}

RecordRead ReadBackupRecord(const char* name, std::string* text) {
  // Read through a link, a record would be taken from elsewhere.
  const FolderIs folder = FolderState();
  if (folder == FolderIs::kAbsent) return RecordRead::kAbsent;
  if (folder == FolderIs::kOther) return RecordRead::kDamaged;
  const std::string path = Join(Folder(), name);
  struct stat st;
  vxm::UniqueFd fd(vlibc::file::OpenRegular(path.c_str(), O_RDONLY | O_NOFOLLOW, &st));
  if (!fd) return errno == ENOENT ? RecordRead::kAbsent : RecordRead::kDamaged;
  if (st.st_size > kMaxRecord) return RecordRead::kDamaged;
  std::string whole(static_cast<size_t>(st.st_size), '\0');
  if (vxm::io::ReadFull(fd.get(), whole.data(), whole.size()) != static_cast<ssize_t>(whole.size()))
    return RecordRead::kDamaged;
  if (whole.size() >= kSumLine) {
    std::string body = whole.substr(0, whole.size() - kSumLine);
    if (whole.compare(body.size(), kSumLine, SumLine(body)) == 0) {
      *text = std::move(body);
      return RecordRead::kRead;
    }
  }
  if (std::string(name) != kBootFilesRecord || !PreviousBootFilesForm(whole))
    return RecordRead::kDamaged;
  *text = std::move(whole);
  return RecordRead::kRead;
}

std::string DamagedRecordLine(const char* name) {
  const std::string folder = Folder();
  return "damaged backup record [" +
         (FolderState() == FolderIs::kOther ? folder : Join(folder, name)) + "]";
}

void ReportUnfinishedUpdate(const char* name, const std::string& text) {
  const std::string patch = RecordedPatch(text);
  ReportLine("unfinished update [" + Join(Folder(), name) + "]: run the update " +
             (patch.empty() ? std::string("that recorded it") : "to version " + patch) + " from " +
             gszPatchDir + " again first");
}

namespace {

const char* FirstDamaged() {
  std::string text;
  for (const char* name : {kBootFilesRecord, kFlashPlanRecord})
    if (ReadBackupRecord(name, &text) == RecordRead::kDamaged) return name;
  return nullptr;
}

}  // namespace

bool BackupRecordDamaged() { return FirstDamaged() != nullptr; }

bool BackupBarredByDamagedRecord() {
  const char* name = FirstDamaged();
  if (!name) return false;
  ReportLine(DamagedRecordLine(name));
  return true;
}

bool BarredByUnfinishedUpdate() {
  std::string text;
  for (const char* name : {kBootFilesRecord, kFlashPlanRecord}) {
    const RecordRead read = ReadBackupRecord(name, &text);
    if (read == RecordRead::kAbsent) continue;
    if (read == RecordRead::kDamaged)
      ReportLine(DamagedRecordLine(name));
    else
      ReportUnfinishedUpdate(name, text);
    return true;
  }
  return false;
}

void DropBackupRecords() {
  // Through a link, the records of another folder would go.
  if (FolderState() != FolderIs::kFolder) return;
  for (const char* name : {kBootFilesRecord, kFlashPlanRecord})
    vxm::sys::unlink(Join(Folder(), name).c_str());
}

}  // namespace updt::boot
