#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "platform/root.h"
#include "platform/sys.h"
#include "updater/staging.h"
#include "updater/updater_globals.h"
#include "updater/updt_cmd.h"
#include "updater/updt_log.h"
#include "vlibc/proc.h"

namespace {

constexpr const char* kSrc = kSrcUtil;

struct Staged {
  const char* name;    // on the volume
  const char* source;  // in the patch folder
  bool moved;          // staged by moving the source there
};

// The system archive comes from hda1.tgz moved or decompressed; the side
// archives are moved.
constexpr Staged kStaged[] = {
    {"VornUpgrade.tar", "hda1.tgz", false},
    {"VornUpgrade.tar.gz", "hda1.tgz", true},
    {"VornUpgradePackages", "packages", true},
    {"VornUpgradeIndexdb.txz", "indexdb.txz", true},
    {"VornUpgradeVornhdpackImg.txz", "vornhdpack_img.txz", true},
};

bool Exists(const std::string& path, struct stat* st) {
  return vxm::sys::lstat(path.c_str(), st) == 0;
}

// A moved archive whose source is gone is the patch's only copy: it goes
// back. Whatever cannot go back stays where it is.
bool PutBack(const std::string& staged, const std::string& source, const struct stat& st) {
  if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return false;
  if (vxm::sys::rename(staged.c_str(), source.c_str()) == 0 ||
      (errno == EXDEV && UPDTMoveFile(staged.c_str(), source.c_str()) == 0)) {
    UPDT_LOG(kSrc, "%s moved back to %s", staged.c_str(), source.c_str());
    return true;
  }
  UPDT_LOG(kSrc, "Failed to move %s back to %s [%m]", staged.c_str(), source.c_str());
  return false;
}

void Remove(const std::string& path, const struct stat& st) {
  if (!S_ISDIR(st.st_mode)) {
    if (vxm::sys::unlink(path.c_str()) != 0) UPDT_LOG(kSrc, "unlink %s fail [%m]", path.c_str());
    return;
  }
  const std::string arg = vxm::ChildArg(path);
  if (VLIBCExeclDetached("/bin/rm", "-rf", arg.c_str(), static_cast<const char*>(nullptr)) != 0)
    UPDT_LOG(kSrc, "remove %s fail [%m]", path.c_str());
}

}  // namespace

void UPDTCleanUpgradeFiles(void) {
  const std::string vol = gszVolumePath, dir = gszPatchDir;
  struct stat st, source;
  for (const Staged& s : kStaged) {
    const std::string path = vol + "/" + s.name, from = dir + "/" + s.source;
    if (!Exists(path, &st)) continue;
    if (Exists(from, &source)) {
      Remove(path, st);
      continue;
    }
    // Without its source in the patch the staged file is no copy but the
    // only one, whichever run staged it.
    if (!s.moved)
      UPDT_LOG(kSrc, "keep %s: %s is gone", path.c_str(), from.c_str());
    else if (!PutBack(path, from, st))
      UPDT_LOG(kSrc, "keep %s", path.c_str());
  }
  // checksum.vorn goes too: it describes an archive that is no longer there.
  const std::string list = vol + "/checksum.vorn";
  if (Exists(list, &st)) Remove(list, st);
  const std::string tool = vol + "/sas_fw_upgrade_tool";
  const std::string arg = vxm::ChildArg(tool);
  if (VLIBCExeclDetached("/bin/rm", "-rf", arg.c_str(), static_cast<const char*>(nullptr)) != 0)
    UPDT_LOG(kSrc, "remove %s fail [%m]", tool.c_str());
}
