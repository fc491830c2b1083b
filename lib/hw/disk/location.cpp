// Disk paths: the name rules, partition suffixes and the parse into a
// location.
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "hw/disk/disk_internal.h"
#include "vlibc/errstate.h"

namespace {

constexpr const char* kSrcParse = "disk/disk_path_parse";
constexpr const char* kSrcNumGet = "disk/disk_partition_num_get";
constexpr const char* kSrcNumRemove = "disk/disk_partition_num_remove";
constexpr const char* kSrcDevName = "vorn_dev_name_get";
constexpr const char* kSrcDevPartition = "vorn_dev_partition";

// Families whose partition suffix is a 'p' and a number.
bool PSeparated(const char* name) {
  return std::strstr(name, "mmcblk") || std::strstr(name, "nvc") || std::strstr(name, "sysd");
}

// Scans `name` as "<name part><number>" with a template of one width; the
// width keeps the scan inside the buffer.
int ScanSuffix(const char* name, const char* tmpl, char* part, int size, int* number) {
  std::memset(part, 0, static_cast<size_t>(size));
  *number = -1;
  // A width of 0 would let the scan run unbounded: a one-byte buffer holds
  // no character of the name.
  if (size == 1) return *name ? 0 : EOF;
  char fmt[32];
  std::snprintf(fmt, sizeof fmt, tmpl, size - 1);
  return std::sscanf(name, fmt, part, number);
}

}  // namespace

const char* VORNDiskNameFromPath(const char* szPath) {
  if (!szPath) return nullptr;
  return std::strncmp(szPath, "/dev", 4) == 0 && szPath[4] == '/' ? szPath + 5 : szPath;
}

int VORNDiskSysdCheck(const char* szPath) {
  if (!szPath) return 0;
  return std::strstr(szPath, "sysd") ? 1 : 2;
}

int VORNDiskIndexFromName(const char* szName) {
  if (!szName) return -1;
  const char* p = szName;
  if (std::strncmp(p, "/dev/", 5) == 0) p += 5;
  if (std::strncmp(p, "sd", 2) == 0) p += 2;
  long long index = -1;
  for (; *p >= 'a' && *p <= 'z'; ++p) {
    index = index * 26 + (*p - 'a') + 26;
    // A name of that many letters names no disk.
    if (index > INT_MAX - 1) return -1;
  }
  return static_cast<int>(index);
}

int VORNDiskPartitionNumGet(const char* szName, char* szNamePart, int cbNamePart) {
  if (!szName || !szNamePart || cbNamePart <= 0) {
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, kSrcNumGet);
    return -1;
  }
  int number;
  const char* tmpl = PSeparated(szName) ? "%%%d[^p]p%%d" : "%%%d[^1-9]%%d";
  if (ScanSuffix(szName, tmpl, szNamePart, cbNamePart, &number) == EOF) return -1;
  if (std::strcmp(szNamePart, szName) == 0) return 0;
  return number;
}

int VORNDiskPartitionNumRemove(const char* szPartPath, char* szDiskPath, int cbDiskPath) {
  if (!szPartPath || !szDiskPath || cbDiskPath <= 0) {
    VXM_LOG_SRC(LOG_DEBUG, kSrcNumRemove, "Bad parameters");
    return -1;
  }
  const size_t length = std::strlen(szPartPath);
  if (static_cast<size_t>(cbDiskPath) < length + 1) {
    VXM_LOG_SRC(LOG_ERR, kSrcNumRemove,
                "buffer size of szDiskPath should be longer than string length of szPartPath");
    return -1;
  }
  std::memcpy(szDiskPath, szPartPath, length + 1);
  if (PSeparated(szDiskPath)) {
    char* p = std::strrchr(szDiskPath, 'p');
    if (p && p[1] >= '0' && p[1] <= '9') *p = '\0';
  } else if (char* digit = std::strpbrk(szDiskPath, "0123456789")) {
    *digit = '\0';
  }
  return 0;
}

int VORNDevPartition(const char* szDevPartName, char* szDevName, int cbDevName) {
  if (!szDevPartName) {
    vxm::hw::BadArgument(kSrcDevPartition, __LINE__, "((void *)0) != szDevPartName");
    return -1;
  }
  if (!szDevName) {
    vxm::hw::BadArgument(kSrcDevPartition, __LINE__, "((void *)0) != szDevName");
    return -1;
  }
  if (cbDevName < 1) {
    vxm::hw::BadArgument(kSrcDevPartition, __LINE__, "0 < cbDevName");
    return -1;
  }
  const char* name = VORNDiskNameFromPath(szDevPartName);
  const bool digits = std::strncmp(name, "sd", 2) == 0 || std::strncmp(name, "isd", 3) == 0;
  int number;
  int fields =
      ScanSuffix(name, digits ? "%%%d[^1-9]%%d" : "%%%d[^p]p%%d", szDevName, cbDevName, &number);
  if (fields == EOF) {
    VXM_LOG_SRC(LOG_ERR, kSrcDevPartition, "Failed to scanf partition number from %s",
                szDevPartName);
    return -1;
  }
  return fields == 2 ? number : 0;
}

int VORNDevNameGet(const char* szPath, char* szDevName, int cbDevName) {
  if (!szPath || !szDevName || cbDevName <= 0) {
    VXM_LOG_SRC(LOG_ERR, kSrcDevName, "Incorrect parameter");
    return -1;
  }
  if (static_cast<size_t>(cbDevName) < std::strlen(szPath) + 1) {
    VXM_LOG_SRC(LOG_ERR, kSrcDevName, "cbDevName should be longer than string length of szPath");
    return -1;
  }
  if (VORNDevPartition(VORNDiskNameFromPath(szPath), szDevName, cbDevName) == -1) {
    VXM_LOG_SRC(LOG_ERR, kSrcDevName, "Failed to remove the partion number of %s", szPath);
    return -1;
  }
  return 0;
}

int VORNDiskPathParse(const char* szDiskPath, VORNDiskLocation* pLocation) {
  if (!szDiskPath || !pLocation) {
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, kSrcParse);
    return -1;
  }
  const int port = VORNExternalDiskPortCheck(szDiskPath);
  if (port == VORN_PORT_UNKNOWN) {
    VXM_LOG_SRC(LOG_ERR, kSrcParse, "bad paramters: unknown device, disk path: %s", szDiskPath);
    return -1;
  }
  const char* name = VORNDiskNameFromPath(szDiskPath);
  char part[32];
  const int partition = VORNDiskPartitionNumGet(name, part, sizeof part);
  int container = VORN_CONTAINER_INTERNAL;
  if (VORNDiskPortToContainer(port, &container) != 0) {
    VXM_LOG_SRC(LOG_ERR, kSrcParse, "Unknown diskType");
    container = VORN_CONTAINER_INTERNAL;
  }
  int index = 0, unit = 0, slot = -1;
  if (port == VORN_PORT_EUNIT) {
    // The unit is the host port's letter; a further letter is the disk's
    // place in its unit.
    const char* l = std::strncmp(part, "sd", 2) == 0 ? part + 2 : part;
    unit = *l - 'a' + 1;
    if (l[0] && l[1]) {
      const std::string dev = std::string("/dev/") + part;
      char unitName[32];
      const int position = VORNEBoxDiskLookup(dev.c_str(), unitName, sizeof unitName);
      index = position < 0 ? 0 : position + 1;
    } else {
      index = unit;
    }
  } else if (std::strstr(szDiskPath, "nvc")) {
    if (VORNDiskIndexAndSlotGet(szDiskPath, &index, &slot) != 0) {
      VXM_LOG_SRC(LOG_ERR, kSrcParse, "get disk index and slot fail");
      return -1;
    }
  } else if (std::strstr(szDiskPath, "sysd")) {
    if (std::sscanf(part, "sysd%d", &index) != 1) {
      VXM_LOG_SRC(LOG_ERR, kSrcParse, "failed to parse %s index from %s", "sysd", szDiskPath);
      return -1;
    }
  } else {
    index = VORNDiskIndexFromName(szDiskPath) + 1;
  }
  pLocation->index = index;
  pLocation->container = container;
  pLocation->unit = unit;
  pLocation->partition = partition;
  pLocation->slot = slot;
  return 0;
}
