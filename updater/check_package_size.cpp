#include <strings.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "hw/hw.h"
#include "updater/partition.h"
#include "updater/progress.h"
#include "updater/run.h"
#include "updater/space_check.h"
#include "updater/staging.h"
#include "updater/updater_globals.h"
#include "updater/updt_cmd.h"
#include "updater/updt_log.h"
#include "updater/version.h"
#include "vlibc/errstate.h"
#include "vlibc/szlist.h"
#include "volume/volume.h"

namespace {

constexpr const char* kSrc = kSrcUpdater;
constexpr const char* kFunc = "CheckPackageSize";
constexpr const char* kRootMount = "/tmpRoot";
constexpr int kBuildWithPackageRoom = 7277;

void LogVolumeCount(const char* name, int listed, int external) {
  UPDT_LOG(kSrc, "[%s] Find [%d] internal volume, external volume count= [%d]", name, listed,
           external);
}

int Insufficient(const char* name, int listed, int external) {
  LogVolumeCount(name, listed, external);
  UPDT_LOG(kSrc, "%s, err=%d", name, -1);
  return kUPDTNoRoom;
}

}  // namespace

// An internal volume must have more than twice the packages' extract size
// free; without internal volumes the check passes.
int UPDTPackageRoom(const UPDTPatchVersion& patch, const char* name, bool message) {
  const int64_t pkg = patch.packageextractsize;
  int64_t need = 0;
  // From the patch: a need beyond 64 bits is more than any volume has.
  const bool overflow = __builtin_mul_overflow(pkg, int64_t{2}, &need);
  vlibc::SzList list(1024);
  if (!list) return Insufficient(name, 0, 0);
  VORNFSPathFilter filter{"/volume", VORN_FS_PATH_RW};
  if (VORNFSPathEnum(&filter, list.addr()) < 0) {
    UPDT_LOG(kSrc, "Failed to enumerate file system path, errno=%d \n", VLIBCErrGet());
    return Insufficient(name, 0, 0);
  }
  const int listed = list.count();
  int external = 0;
  bool room = false;
  for (int i = 0; i < listed && !room; ++i) {
    VORNVolumePathId id{};
    VORNVolumePathParse(list[i], &id);
    if (id.type != VORN_VOLUME_INTERNAL) {
      ++external;
      continue;
    }
    const uint64_t availKB = VORNFSGetFSAvailSize(list[i]) / 1024;
    room = !overflow && (need < 0 || availKB > static_cast<uint64_t>(need));
  }
  if (room || listed == external) {
    if (room && listed != external) LogVolumeCount(name, listed, external);
    UPDT_LOG(kSrc, "%s, err=%d", name, 0);
    return 0;
  }
  LogVolumeCount(name, listed, external);
  if (message) {
    // need / 1024 + 1 MB with need = 2 * pkg; pkg / 512 is the same and
    // cannot overflow.
    char msg[256];
    std::snprintf(msg, sizeof msg,
                  "Insufficient capacity for update. Please make sure the volume has at least "
                  "%.2f MB available.",
                  static_cast<double>(pkg / 512 + 1));
    UPDTSetExtraMsg(kSrc, msg);
  }
  UPDT_LOG(kSrc, "%s, err=%d", name, -1);
  return kUPDTNoRoom;
}

namespace {

// The system on the system partition, for the installation environment.
int OnDiskVersion(int flag, const UPDTPatchVersion& patch) {
  char dev[32] = "";
  if (VORNDiskSysDevicePathGet(dev, sizeof dev) != 0 || UPDTMountRootPartition(dev) != 0) {
    UPDT_LOG(kSrc, "fail to mount root partition at %s", kRootMount);
    return kUPDTMountRootPartition;
  }
  UPDTSysVersion disk;
  int err = 0;
  if (UPDTSysVersionGet(kRootMount, &disk, &err) != 0) return 0;
  if (UPDTCheckVersion(&disk, &patch, flag, 1, &err) != 0) return err;
  return 0;
}

int Analyse(int flag, UPDTPatchVersion* patch) {
  int err = 0;
  const std::string dir = std::string(gszVolumePath) + "/upd@te";
  if (UPDTPatchVersionGet(dir.c_str(), patch, &err) != 0) return err;
  if (UPDTCheckSysPartitionSize(patch->extractsize) == 0) {
    UPDTSetExtraMsg(kSrc,
                    "System volume is insufficient to extract upgrade patch, please backup all "
                    "files and restore to factory default.");
    return kUPDTNoRoom;
  }
  UPDTSysVersion sys;
  if (UPDTSysVersionGet("/", &sys, &err) != 0) return err;
  if (UPDTCheckVersion(&sys, patch, flag, 0, &err) != 0) return err;
  if (::strncasecmp(sys.unique, patch->unique, 128) != 0) {
    UPDT_LOG(kSrc, "Org Unique = [%s], New Unique=[%s]", sys.unique, patch->unique);
    return UPDT_ERR_UNIQUE_MISMATCH;
  }
  if (sys.buildnumber <= kBuildWithPackageRoom) {
    int r = UPDTPackageRoom(*patch, kFunc, true);
    if (r != 0) return r;
  }
  return flag ? OnDiskVersion(flag, *patch) : 0;
}

}  // namespace

int CheckPackageSize(int networkInstall, UPDTPatchVersion* patch) {
  if (!patch) return -1;
  std::memset(patch, 0, sizeof *patch);
  int result = Analyse(networkInstall, patch);
  // On every path, also when the check ended before the mount: a /tmpRoot
  // left by a run that was cut off goes too.
  if (networkInstall) UPDTUmount(kRootMount);
  return result;
}
