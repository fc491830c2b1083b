// Device-mapper disks and the physical disks under them.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "hw/disk/disk_internal.h"
#include "platform/clock.h"
#include "platform/io.h"
#include "platform/sys.h"
#include "vlibc/conf.h"
#include "vlibc/errstate.h"
#include "vlibc/file.h"

namespace {

constexpr const char* kSrc = "vorn_disk_dm";
constexpr int kSlaveAttempts = 22;

int& DmMajor() {
  static int major = -1;
  return major;
}

// The device-mapper major from /proc/devices; -1 while it is not found, so
// a later call looks again.
int LoadDmMajor() {
  if (DmMajor() >= 0) return DmMajor();
  vxm::UniqueFile f(vxm::sys::fopen("/proc/devices", "re"));
  if (!f) {
    VXM_LOG_SRC(LOG_ERR, kSrc, "fopen %s failed", "/proc/devices");
    return -1;
  }
  char line[64];
  while (std::fgets(line, sizeof line, f.get())) {
    int number;
    char name[256];
    if (std::sscanf(line, "%d %255s\n", &number, name) == 2 &&
        std::strcmp(name, "device-mapper") == 0) {
      DmMajor() = number;
      break;
    }
  }
  return DmMajor();
}

// The argument checks and the device name that both lists start from.
bool ListStart(const char* device, VLIBSzList** out, std::string* name) {
  if (!device) {
    vxm::hw::BadArgument(kSrc, __LINE__, "(((void *)0) != szDevice)");
    return false;
  }
  if (!out) {
    vxm::hw::BadArgument(kSrc, __LINE__, "(NULL != ppslDiskList)");
    return false;
  }
  char buf[4096];
  if (VORNDevNameGet(device, buf, sizeof buf) != 0) {
    VXM_LOG_SRC(LOG_ERR, kSrc, "Can't get the device name %s", device);
    return false;
  }
  *name = buf;
  return true;
}

// A list of the one name; null when it cannot be made.
vlibc::SzListPtr ListOf(const std::string& name) {
  VLIBSzList* list = VLIBCSzListAlloc(1024);
  if (list && VLIBCSzListPush(&list, name.c_str()) >= 0) return vlibc::SzListPtr(list);
  VLIBCSzListFree(list);
  VXM_LOG_SRC(LOG_ERR, kSrc, "Failed to alloc disk list");
  VLIBCErrSet(VLIBC_ERR_OUT_OF_MEMORY, kSrc);
  return nullptr;
}

int HandOut(vlibc::SzListPtr list, VLIBSzList** out) {
  if (!list) return -1;
  *out = list.release();
  return 0;
}

}  // namespace

namespace vxm::hw {
void ResetDmMajor() { DmMajor() = -1; }
}  // namespace vxm::hw

int VORNDiskIsDm(const char* szDevice) {
  if (!szDevice) {
    vxm::hw::BadArgument(kSrc, __LINE__, "((void *)0) != szDevice");
    return 0;
  }
  char name[32];
  if (VORNDevNameGet(szDevice, name, sizeof name) != 0) {
    VXM_LOG_SRC(LOG_ERR, kSrc, "Failed to get device name of %s", szDevice);
    return 0;
  }
  const std::string dev = std::string("/sys/block/") + name + "/dev";
  if (VLIBCFileIsFile(dev.c_str()) != 1) return 0;
  vxm::UniqueFile f(vxm::sys::fopen(dev.c_str(), "re"));
  if (!f) {
    VXM_LOG_SRC(LOG_ERR, kSrc, "fopen %s failed", dev.c_str());
    return 0;
  }
  char line[32];
  if (!std::fgets(line, sizeof line, f.get())) {
    VXM_LOG_SRC(LOG_ERR, kSrc, "Failed to read from %s", dev.c_str());
    return 0;
  }
  int major, minor;
  if (std::sscanf(line, "%d:%d", &major, &minor) != 2) {
    VXM_LOG_SRC(LOG_ERR, kSrc, "content is not major:minor : %s", line);
    return 0;
  }
  const int dm = LoadDmMajor();
  return dm >= 0 && major == dm ? 1 : 0;
}

int VORNDiskDmSlaveListGet(const char* szDevice, VLIBSzList** ppslDiskList) {
  std::string name;
  if (!ListStart(szDevice, ppslDiskList, &name)) return -1;
  if (!VORNDiskIsDm(szDevice)) return HandOut(ListOf(name), ppslDiskList);
  vlibc::SzListPtr list(VLIBCSzListAlloc(1024));
  if (!list) {
    VXM_LOG_SRC(LOG_ERR, kSrc, "Failed to alloc disk list");
    return -1;
  }
  const std::string slaves = "/sys/block/" + name + "/slaves/";
  for (int attempt = 1; attempt <= kSlaveAttempts; ++attempt) {
    if (VLIBCFileCheckDir(slaves.c_str()) != 1) {
      VXM_LOG_SRC(LOG_ERR, kSrc, "slave path is not existed: %s", slaves.c_str());
      return -1;
    }
    VLIBSzList* raw = list.release();
    VLIBCFileEnumDir(slaves.c_str(), nullptr, &raw, VLIBC_ENUM_DIRS);
    list.reset(raw);
    if (list->count == 1 || list->count == 2) return HandOut(std::move(list), ppslDiskList);
    // The members show up a little after the device itself.
    if (attempt < kSlaveAttempts) vxm::clock::SleepSeconds(1);
  }
  VXM_LOG_SRC(LOG_ERR, kSrc, "Failed to opendir %s", slaves.c_str());
  return -1;
}

int VORNDiskDmFirstDiskGet(const char* szDevice, char* szDiskName, int cbDiskName) {
  if (!szDevice) {
    vxm::hw::BadArgument(kSrc, __LINE__, "(((void *)0) != szDevice)");
    return -1;
  }
  if (!szDiskName) {
    vxm::hw::BadArgument(kSrc, __LINE__, "(((void *)0) != szDiskName)");
    return -1;
  }
  if (cbDiskName <= 0) {
    vxm::hw::BadArgument(kSrc, __LINE__, "(0 < cbDiskName)");
    return -1;
  }
  if (VLIBCSupportMultipath() == 1) {
    VLIBSzList* list = nullptr;
    if (VORNDiskDmSlaveListGet(szDevice, &list) != 0) {
      VXM_LOG_SRC(LOG_ERR, kSrc, "Failed to disk list from multipath device %s", szDevice);
      return -1;
    }
    vlibc::SzListPtr owned(list);
    const char* first = VLIBCSzListGet(owned.get(), 0);
    // A cut name would be another disk's.
    if (!first || std::strlen(first) >= static_cast<size_t>(cbDiskName)) {
      VLIBCErrSet(VLIBC_ERR_BUFFER_SMALL, kSrc);
      return -1;
    }
    std::memcpy(szDiskName, first, std::strlen(first) + 1);
    return 0;
  }
  if (VORNDevNameGet(szDevice, szDiskName, cbDiskName) != 0) {
    VXM_LOG_SRC(LOG_ERR, kSrc, "Can't get the device name %s", szDevice);
    return -1;
  }
  return 0;
}

int VORNDiskPhysicalListGet(const char* szDevice, VLIBSzList** ppslDiskList) {
  if (VLIBCSupportMultipath() == 1) return VORNDiskDmSlaveListGet(szDevice, ppslDiskList);
  std::string name;
  if (!ListStart(szDevice, ppslDiskList, &name)) return -1;
  return HandOut(ListOf(name), ppslDiskList);
}
