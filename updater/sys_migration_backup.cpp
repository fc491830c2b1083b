#include <sys/stat.h>
#include <sys/statfs.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "hw/hw.h"
#include "platform/io.h"
#include "platform/root.h"
#include "platform/sys.h"
#include "updater/checksum_lines.h"
#include "updater/recovery.h"
#include "updater/staging.h"
#include "updater/sys_patch.h"
#include "updater/updt_cmd.h"
#include "updater/updt_log.h"
#include "vlibc/proc.h"

namespace {

constexpr const char* kSrc = kSrcUpdater;
constexpr const char* kRootMount = "/tmpRoot";
constexpr int kMaxFiles = 32;
constexpr int kSlot = 256;
// cp without changing into "/": the names are relative to the patch folder.
constexpr VLIBCForkFlags kCopyFlags = 0xAB;

bool IsDir(const std::string& path) {
  struct stat st;
  return vxm::sys::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Free bytes of the root partition less what the listed files take.
bool EnoughSpace(const std::vector<std::string>& names) {
  struct statfs st;
  if (vxm::sys::statfs(kRootMount, &st) != 0) {
    UPDT_LOG(kSrc, "failed to statfs %s", kRootMount);
    return false;
  }
  const unsigned __int128 bytes =
      static_cast<unsigned __int128>(st.f_bsize) * static_cast<uint64_t>(st.f_bavail);
  int64_t left = bytes > INT64_MAX ? INT64_MAX : static_cast<int64_t>(bytes);
  for (const auto& n : names) {
    struct stat fs;
    if (vxm::sys::stat(n.c_str(), &fs) != 0) {
      UPDT_LOG(kSrc, "can't stat file %s", n.c_str());
      break;
    }
    left -= static_cast<int64_t>(fs.st_blocks) * 512;
  }
  if (left < 0) {
    UPDT_LOG(kSrc, "not enough space.");
    return false;
  }
  return true;
}

// Appends to `out` the lines of the patch's checksum list that name `name`;
// a folder has no sum of its own, so its files' lines stand for it.
// Returns grep's code: 0 found, 1 none, 2 unreadable or not written.
int CopyChecksumLines(const std::string& name, FILE* out) {
  std::string lines;
  int rc = UPDTChecksumLinesFor("checksum.vorn", name, &lines, IsDir(name));
  if (rc == 0 && std::fwrite(lines.data(), 1, lines.size(), out) != lines.size()) rc = 2;
  return rc;
}

bool CopyFilesAndLines(const std::vector<std::string>& names, const std::string& folder,
                       const std::string& list) {
  vxm::sys::unlink(list.c_str());
  const std::string dst = vxm::ChildArg(folder);
  for (const auto& n : names) {
    // Names come from the patch: "--" keeps one that starts with '-' a name.
    if (VLIBCExecl("/bin/cp", kCopyFlags, "-rf", "--", n.c_str(), dst.c_str(),
                   static_cast<const char*>(nullptr)) != 0) {
      UPDT_LOG(kSrc, "fail to backup image files. file(%s), to path(%s)", n.c_str(),
               folder.c_str());
      return false;
    }
    vxm::UniqueFile out(vxm::sys::fopen(list.c_str(), "ae"));
    int rc = out ? CopyChecksumLines(n, out.get()) : 2;
    if (out && std::fclose(out.release()) != 0) rc = 2;
    if (rc != 0) {
      UPDT_LOG(kSrc, "failed to get checksum, file(%s), Error[%d]", n.c_str(), rc);
      return false;
    }
  }
  const std::string from = vxm::ChildArg(list), to = vxm::ChildArg(folder + "/checksum.vorn");
  if (VLIBCExecl("/bin/cp", kCopyFlags, "-af", from.c_str(), to.c_str(),
                 static_cast<const char*>(nullptr)) != 0) {
    UPDT_LOG(kSrc, "failed to update recover patch checksum");
    return false;
  }
  return true;
}

bool FillFolder(const std::vector<std::string>& names, const std::string& folder) {
  if (!EnoughSpace(names)) {
    UPDT_LOG(kSrc, "not enough space for backup vorn image.");
    return false;
  }
  const std::string arg = vxm::ChildArg(folder);
  int rc =
      VLIBCExecl("/bin/rm", VLIBC_FORK_TOOL, "-rf", arg.c_str(), static_cast<const char*>(nullptr));
  if (rc != 0)
    UPDT_LOG(kSrc, "fail to clear vorn boot folder (%s). WEXITSTATUS()=%d", folder.c_str(), rc);
  rc = VLIBCExecl("/bin/mkdir", VLIBC_FORK_TOOL, "-p", "-m", "0755", arg.c_str(),
                  static_cast<const char*>(nullptr));
  if (rc != 0 && !IsDir(folder)) {
    UPDT_LOG(kSrc, "fail to create vorn boot folder (%s). WEXITSTATUS()=%d", folder.c_str(), rc);
    UPDT_LOG(kSrc, "fail to make vorn boot folder (%s).", folder.c_str());
    return false;
  }
  return CopyFilesAndLines(names, folder, "/tmp/checksum.vorn.recover");
}

}  // namespace

int UPDTSysMigrationBackup(void) {
  std::vector<char> slots(kMaxFiles * kSlot);
  int count = 0;
  if (UPDTGetSysPatchFileNames(".", slots.data(), static_cast<int>(slots.size()), &count) != 0) {
    UPDT_LOG(kSrc, "fail to get system patch file names");
    UPDTUmount(kRootMount);
    return -1;
  }
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) names.emplace_back(slots.data() + i * kSlot);

  char dev[32] = "";
  if (VORNDiskSysDevicePathGet(dev, sizeof dev) != 0 || UPDTMountRootPartition(dev) != 0) {
    UPDT_LOG(kSrc, "fail to mount root partition at %s", kRootMount);
    UPDTUmount(kRootMount);
    return -1;
  }
  const std::string folder = std::string(kRootMount) + "/.vorn/patch";
  bool ok = FillFolder(names, folder);
  if (ok)
    UPDT_LOG(kSrc, "successfully backup image for System Migration in path (%s).", folder.c_str());
  else
    UPDT_LOG(kSrc, "fail to back up image to %s", folder.c_str());
  // Also a mount found in place: nothing is left on /tmpRoot.
  UPDTUmount(kRootMount);
  return ok ? 0 : -1;
}
