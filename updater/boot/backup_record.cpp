// The unfinished update's records in the flash backup folder: written
// whole with a sum, read back only when small, regular and whole, dropped
// together.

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
std::string SumLine(const std::string& body) {
  char line[32];
  std::snprintf(line, sizeof line, "sum %016" PRIx64 "\n", Sum(body));
  return line;
}

constexpr size_t kSumLine = 21;

}  // namespace

bool WriteBackupRecord(const char* name, const std::string& text) {
  const std::string folder = Folder();
  struct stat st;
  if (vxm::sys::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) return false;
  // A link in the folder's place would carry the record elsewhere.
  if (vxm::sys::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  const std::string whole = text + SumLine(text);
  return vxm::io::ReplaceWhole(Join(folder, name).c_str(), whole.data(), whole.size(),
                               vxm::io::ReplaceOptions().Mode(0600));
}

RecordRead ReadBackupRecord(const char* name, std::string* text) {
  const std::string path = Join(Folder(), name);
  struct stat st;
  vxm::UniqueFd fd(vlibc::file::OpenRegular(path.c_str(), O_RDONLY | O_NOFOLLOW, &st));
  if (!fd) return errno == ENOENT || errno == ENOTDIR ? RecordRead::kAbsent : RecordRead::kDamaged;
  if (st.st_size > kMaxRecord || st.st_size < static_cast<off_t>(kSumLine))
    return RecordRead::kDamaged;
  std::string whole(static_cast<size_t>(st.st_size), '\0');
  if (vxm::io::ReadFull(fd.get(), whole.data(), whole.size()) != static_cast<ssize_t>(whole.size()))
    return RecordRead::kDamaged;
  std::string body = whole.substr(0, whole.size() - kSumLine);
  if (whole.compare(body.size(), kSumLine, SumLine(body)) != 0) return RecordRead::kDamaged;
  *text = std::move(body);
  return RecordRead::kRead;
}

std::string DamagedRecordLine(const char* name) {
  return "damaged backup record [" + Join(Folder(), name) + "]";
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
  const std::string line = DamagedRecordLine(name);
  UPDT_BOOT_LOG("%s", line.c_str());
  UPDTLogWrite(line.c_str());
  return true;
}

void DropBackupRecords() {
  for (const char* name : {kBootFilesRecord, kFlashPlanRecord})
    vxm::sys::unlink(Join(Folder(), name).c_str());
}

}  // namespace updt::boot
