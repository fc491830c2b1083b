#include <dirent.h>
#include <sys/stat.h>

#include <cstring>
#include <memory>
#include <string>

#include "platform/io.h"
#include "platform/sys.h"
#include "updater/sys_patch.h"
#include "updater/updt_log.h"

namespace {

constexpr int kSlot = 256;

// Parts of the patch that the recovery copy never holds.
constexpr const char* kNeverListed[] = {
    "hda1.tgz",        "indexdb.txz",  "vornhdpack_img.txz",    "checksum.vorn", "Vornimax.sig",
    "updater_manutil", "createvolume", "SkipCheckPackingMatch", "RedBoot.msys",  "configupdate",
};

unsigned char EntryType(const std::string& dir, const struct dirent* e) {
  if (e->d_type != DT_UNKNOWN) return e->d_type;
  struct stat st;
  if (vxm::sys::lstat((dir + "/" + e->d_name).c_str(), &st) != 0) return DT_UNKNOWN;
  return S_ISREG(st.st_mode) ? DT_REG : S_ISDIR(st.st_mode) ? DT_DIR : DT_UNKNOWN;
}

bool Listed(const std::string& dir, const struct dirent* e) {
  switch (EntryType(dir, e)) {
    case DT_REG:
      for (const char* n : kNeverListed)
        if (std::strcmp(e->d_name, n) == 0) return false;
      return true;
    case DT_DIR:
      return std::strcmp(e->d_name, "sas_fw_upgrade_tool") == 0;
    default:
      return false;
  }
}

}  // namespace

int UPDTGetSysPatchFileNames(const char* dir, char* names, int size, int* count) {
  if (!dir || !names || size <= 0 || !count) {
    UPDT_LOG(kSrcUpdater, "parameter cannot be NULL");
    return -1;
  }
  *count = 0;
  vxm::UniqueDir d(vxm::sys::opendir(dir));
  if (!d) {
    UPDT_LOG(kSrcUpdater, "failed to open %s directory", dir);
    return -5;
  }
  const int slots = size / kSlot;
  while (const struct dirent* e = ::readdir(d.get())) {
    if (!Listed(dir, e)) continue;
    if (*count >= slots) {
      UPDT_LOG(kSrcUpdater, "not enough space for rgszPathInfo[][]");
      return -7;
    }
    // Entry names are at most 255 bytes, so a slot always holds one whole.
    std::snprintf(names + *count * kSlot, kSlot, "%s", e->d_name);
    ++*count;
  }
  return 0;
}
