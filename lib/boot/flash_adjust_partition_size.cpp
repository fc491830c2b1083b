// The resize in the flash plan: a partition whose image outgrows it takes
// erase blocks from another, the partitions after it move, and a moved one
// that the patch brings no image for is written back from its backup.
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <syslog.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "boot/boot_settings.h"
#include "boot/flash_internal.h"
#include "boot/flash_patch_info.h"
#include "platform/io.h"
#include "platform/log.h"
#include "platform/sys.h"

namespace {

bool IsBootLoader(const UPDTPatchInfo& row) {
  return (row.part && (::strcasecmp(row.part, "RedBoot") == 0 ||
                       ::strcasecmp(row.part, "RedBoot.msys") == 0)) ||
         (row.file && std::strcmp(row.file, "RedBoot.msys") == 0);
}

// Reserved partitions and the boot loader never lend blocks.
bool CanLend(const UPDTPatchInfo& row) {
  return !UPDTIsFISReservedName(row.part) && !IsBootLoader(row);
}

int Donor(const std::vector<UPDTPatchInfo>& rows, size_t recipient) {
  int best = -1;
  for (size_t j = 0; j < rows.size(); ++j) {
    if (j == recipient || !CanLend(rows[j])) continue;
    if (best < 0 || rows[j].balance > rows[static_cast<size_t>(best)].balance)
      best = static_cast<int>(j);
  }
  return best;
}

// The backup copy of a partition, found by name ignoring case: the folder
// names copies after the FIS records.
std::string FindBackup(const char* part) {
  std::string folder = vxm::boot::PatchPath(vxm::boot::kBackupFolder);
  std::string want = std::string("mtd_") + part;
  struct stat st;
  if (vxm::sys::stat((folder + "/" + want).c_str(), &st) == 0) return want;
  vxm::UniqueDir dir(vxm::sys::opendir(folder.c_str()));
  if (!dir) return {};
  while (dirent* e = ::readdir(dir.get()))
    if (::strcasecmp(e->d_name, want.c_str()) == 0) return e->d_name;
  return {};
}

// The first length bytes of from, written to to.
bool CopyPrefix(const std::string& from, const std::string& to, uint64_t length) {
  vxm::UniqueFd in(vxm::sys::open(from.c_str(), O_RDONLY | O_CLOEXEC));
  vxm::UniqueFd out(vxm::sys::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (in.get() < 0 || out.get() < 0) return false;
  std::vector<char> buf(64 * 1024);
  while (length > 0) {
    size_t want = length < buf.size() ? static_cast<size_t>(length) : buf.size();
    // Short only at the end of the copy, which must hold the length.
    if (vxm::io::ReadFull(in.get(), buf.data(), want) != static_cast<ssize_t>(want) ||
        !vxm::io::WriteAll(out.get(), buf.data(), want))
      return false;
    length -= want;
  }
  return ::fsync(out.get()) == 0;
}

// Names of the images that rewrite partitions from their backup, kept for
// the rest of the run (the rows point at them).
std::deque<std::string>& BackupImages() {
  static std::deque<std::string> names;
  return names;
}

// A partition that moves or shrinks while the patch carries no image for
// it is written back from its backup copy, cut to the new size. The copy
// must hold the whole partition as it was; without it the plan fails.
bool UseBackupImage(UPDTPatchInfo& row, uint32_t oldSize) {
  if (gblGroupUpdate) return false;  // no backup is taken in a group update
  std::string name = FindBackup(row.part);
  if (name.empty()) return false;
  std::string rel = std::string(vxm::boot::kBackupFolder) + "/" + name;
  std::string path = vxm::boot::PatchPath(rel);
  struct stat st;
  if (vxm::sys::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
      static_cast<uint64_t>(st.st_size) != oldSize)
    return false;
  if (row.size < oldSize) {
    rel += ".resized";
    if (!CopyPrefix(path, vxm::boot::PatchPath(rel), row.size)) return false;
  }
  row.file = BackupImages().emplace_back(rel).c_str();
  return true;
}

}  // namespace

int ErrUPDTAdjustPartitionSize(UPDTPatchInfo* rows, int count) {
  if (!rows || count < 0) {
    VXM_LOG_FUNC(LOG_ERR, "parameter error");
    return -1;
  }
  // Planned on a copy: a refused plan leaves the rows as they were.
  std::vector<UPDTPatchInfo> plan(rows, rows + count);

  for (size_t i = 0; i < plan.size(); ++i) {
    // The shifting never resizes a reserved partition: blocks lent to it
    // would be lost and its image would still not fit.
    if (plan[i].balance < 0 && UPDTIsFISReservedName(plan[i].part)) {
      VXM_LOG_FUNC(LOG_ERR, "reserved partition [%s] cannot grow", plan[i].part);
      return -1;
    }
    while (plan[i].balance < 0) {
      int d = Donor(plan, i);
      if (d < 0 || plan[static_cast<size_t>(d)].balance < 1) {
        VXM_LOG_FUNC(LOG_ERR, "negative balance");
        return -1;
      }
      UPDTPatchInfo& donor = plan[static_cast<size_t>(d)];
      --donor.balance;
      --donor.nblockchange;
      ++plan[i].balance;
      ++plan[i].nblockchange;
    }
  }

  int64_t shift = 0;
  for (auto& row : plan) {
    if (!row.part || !row.part[0]) break;
    if (UPDTIsFISReservedName(row.part)) continue;
    if (shift == 0 && row.nblockchange == 0) continue;
    bool hadImage = row.fneedupdate == 1;
    uint32_t oldSize = row.size;
    row.fneedupdate = 1;
    row.start = static_cast<uint32_t>(row.start + shift * gEraseBlockSize);
    shift += row.nblockchange;
    row.size = static_cast<uint32_t>(row.size + int64_t{row.nblockchange} * gEraseBlockSize);
    if (!hadImage && !UseBackupImage(row, oldSize)) {
      VXM_LOG_FUNC(LOG_ERR, "[%s] must be rewritten but has no image and no backup copy", row.part);
      return -1;
    }
  }
  std::copy(plan.begin(), plan.end(), rows);
  return 0;
}
