// Small disk facts: the maker's own disks, where a disk sits for display,
// serial masking, secure erase, the SATA host driver; the BIOS device.
#include <fcntl.h>
#include <glob.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/command.h"
#include "hw/disk/disk_internal.h"
#include "platform/io.h"
#include "platform/sys.h"
#include "vlibc/conf.h"
#include "vlibc/errstate.h"
#include "vlibc/file.h"
#include "vlibc/lock.h"
#include "vlibc/proc.h"

namespace {

constexpr const char* kSrcVornimax = "disk/disk_is_vornimax";
constexpr const char* kSrcLocate = "disk/disk_locate_host_get";
constexpr const char* kSrcMask = "disk/disk_is_mask_serial";
constexpr const char* kSrcErasing = "disk/disk_is_secure_erasing";
constexpr const char* kSrcMv1475 = "disk/disk_is_mv1475_driver";
constexpr const char* kSrcMvSoc = "disk/disk_is_mv_soc_driver";
constexpr const char* kErasingPids = "/tmp/diskerasingpid";
constexpr const char* kStorageTool = "/usr/vorn/sbin/vornstorage";
constexpr const char* kMaskAttr = "mask_serial";

using Lookup = int (*)(const char*, char*, int);

int LocateHost(const char* path, char* buf, int size, int modelName, Lookup lookup) {
  VORNDiskLocation loc;
  if (VORNDiskPathParse(path, &loc) != 0) {
    VXM_LOG_SRC(LOG_ERR, kSrcLocate, "Failed to parse disk path");
    return -1;
  }
  if (loc.container == VORN_CONTAINER_EUNIT) {
    if (lookup(path, buf, size) < 0) {
      if (buf && size > 0)
        std::snprintf(buf, static_cast<size_t>(size), "%s-%d", "Enclosure", loc.unit);
      VXM_LOG_SRC(LOG_ERR, kSrcLocate, "Failed to get ebox name of disk: %s", path);
    }
    return 0;
  }
  if (modelName && VLIBCFileGetKeyValue(VLIBC_DEFAULTS_CONF, "upnpmodelname", buf, size, 0) <= 0) {
    VXM_LOG_SRC(LOG_ERR, kSrcLocate, "Failed to get value of %s in %s", "upnpmodelname",
                VLIBC_DEFAULTS_CONF);
    return -1;
  }
  return 0;
}

// 1 or 0 from the attribute, -1 when it does not read.
int MaskAttribute(const char* path) {
  int value;
  if (VORNDiskCacheFileRead(path, kMaskAttr, &value) != 0) return -1;
  return value == 1 ? 1 : 0;
}

int DriverIs(const char* path, const char* driver, const char* src) {
  if (!path) {
    VXM_LOG_SRC(LOG_ERR, src, "Bad parameter");
    return -1;
  }
  const std::string pattern =
      "/sys/block/" + vxm::hw::LastComponent(path) + "/device/../../scsi_host/host*/proc_name";
  std::vector<std::string> names;
  if (vxm::hw::PhysicalGlob(pattern, &names) != 0) {
    VXM_LOG_SRC(LOG_ERR, src, "Can't get sata chip name from pattern %s", pattern.c_str());
    return -1;
  }
  for (const auto& file : names) {
    vxm::UniqueFile f(vxm::sys::fopen(file.c_str(), "re"));
    if (!f) {
      VXM_LOG_SRC(LOG_ERR, src, "can't open %s", file.c_str());
      continue;
    }
    char line[16];
    if (!std::fgets(line, sizeof line, f.get())) continue;
    if (std::strncmp(line, driver, std::strlen(line)) == 0) return 1;
  }
  return 0;
}

}  // namespace

int VORNDiskIsVornimax(const char* szDevPath) {
  if (!szDevPath) {
    VXM_LOG_SRC(LOG_ERR, kSrcVornimax, "Invalide input parameters");
    return -1;
  }
  return VORNDiskVendorMatch(szDevPath, "Vornimax") == 1 ? 1 : 0;
}

int VORNDiskLocateHostGet(const char* szDiskPath, char* szBuf, int cbBuf, int modelName) {
  return LocateHost(szDiskPath, szBuf, cbBuf, modelName, VORNEBoxDiskLookup);
}

int VORNDiskLocateHostGetAnyUnit(const char* szDiskPath, char* szBuf, int cbBuf, int modelName) {
  return LocateHost(szDiskPath, szBuf, cbBuf, modelName, VORNEBoxDiskLookupAnyUnit);
}

int VORNDiskIsMaskSerial(const char* szDevPath) {
  if (!szDevPath) return 0;
  int answer = MaskAttribute(szDevPath);
  if (answer >= 0) return answer;
  if (VORNDiskIsSSD(szDevPath) != 0 || VORNDiskIsVornimax(szDevPath) != 1) return 0;
  VXM_LOG_SRC(LOG_ERR, kSrcMask, "Failed to get %s status of %s, retry it", kMaskAttr, szDevPath);
  const std::string name = vxm::hw::DevScanName(szDevPath);
  const std::string lock = "/run/vornstorage/disks/" + name + "/.lock.mask_serial";
  int fd = -1;
  const bool locked = VLIBCFileLockTimeByFile(lock.c_str(), 1, 3, &fd) == 1;
  vxm::UniqueFd held(locked ? -1 : fd);  // an fd opened without the lock is closed here
  if (locked) {
    // Another process may have refreshed it while this one waited.
    answer = MaskAttribute(szDevPath);
    if (answer < 0) {
      auto run = vlibc::RunCommand({kStorageTool, "--reset-disk-attr", name, "serial-mask"},
                                   VLIBC_FORK_TOOL);
      if (run.exitCode() < 0)
        VXM_LOG_SRC(LOG_ERR, kSrcMask, "Failed to re-set %s status of %s", kMaskAttr, szDevPath);
    }
  }
  if (answer < 0) {
    answer = MaskAttribute(szDevPath);
    if (answer < 0) {
      VXM_LOG_SRC(LOG_ERR, kSrcMask, "Failed to re-get %s status of %s", kMaskAttr, szDevPath);
      answer = 0;
    }
  }
  if (locked) VLIBCFileUnlockByFile(fd);
  return answer;
}

int VORNDiskIsSecureErasing(const char* szDevPath) {
  if (!szDevPath) {
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, kSrcErasing);
    return 0;
  }
  char value[1024];
  if (VLIBCFileGetKeyValue(kErasingPids, szDevPath, value, sizeof value, 0) <= 0) return 0;
  errno = 0;
  char* end = nullptr;
  const long long pid = std::strtoll(value, &end, 10);
  // Only a real process id counts; 0 and negatives would name groups.
  if (errno || end == value || pid <= 0 || pid > INT_MAX) return 0;
  return VLIBCProcAlive(static_cast<pid_t>(pid));
}

int VORNDiskIsMv1475Driver(const char* szDiskPath) {
  return DriverIs(szDiskPath, "mv14xx\n", kSrcMv1475);
}

int VORNDiskIsMvSocDriver(const char* szDiskPath) {
  return DriverIs(szDiskPath, "mvSata\n", kSrcMvSoc);
}

int VORNBiosOpen(void) { return vxm::sys::open("/dev/vornbios", O_RDWR | O_CLOEXEC); }
