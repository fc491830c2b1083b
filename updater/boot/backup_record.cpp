// The unfinished update's records in the flash backup folder: written
// whole, read back only when small and regular, dropped together.

#include "updater/boot/backup_record.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "boot/boot_settings.h"
#include "core/file_regular.h"
#include "platform/io.h"
#include "platform/sys.h"
#include "updater/boot/boot_util.h"

namespace updt::boot {

namespace {

// A plan of the largest FIS directory fits many times over.
constexpr off_t kMaxRecord = 1 << 20;

std::string Folder() { return vxm::boot::PatchPath(vxm::boot::kBackupFolder); }

}  // namespace

bool WriteBackupRecord(const char* name, const std::string& text) {
  const std::string folder = Folder();
  struct stat st;
  if (vxm::sys::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) return false;
  // A link in the folder's place would carry the record elsewhere.
  if (vxm::sys::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  return vxm::io::ReplaceWhole(Join(folder, name).c_str(), text.data(), text.size(),
                               vxm::io::ReplaceOptions().Mode(0600));
}

bool ReadBackupRecord(const char* name, std::string* text) {
  const std::string path = Join(Folder(), name);
  struct stat st;
  vxm::UniqueFd fd(vlibc::file::OpenRegular(path.c_str(), O_RDONLY | O_NOFOLLOW, &st));
  if (!fd || st.st_size > kMaxRecord) return false;
  text->assign(static_cast<size_t>(st.st_size), '\0');
  return vxm::io::ReadFull(fd.get(), text->data(), text->size()) ==
         static_cast<ssize_t>(text->size());
}

void DropBackupRecords() {
  for (const char* name : {kBootFilesRecord, kFlashPlanRecord})
    vxm::sys::unlink(Join(Folder(), name).c_str());
}

}  // namespace updt::boot
