// The disk record and the kernel's block-device attributes behind it.
#include <fcntl.h>
#include <regex.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "hw/disk/disk_internal.h"
#include "platform/io.h"
#include "platform/sys.h"
#include "vlibc/conf.h"
#include "vlibc/errstate.h"
#include "vlibc/proc.h"
#include "vlibc/str.h"

namespace {

constexpr const char* kSrcInfo = "disk/disk_info_get";
constexpr const char* kSrcModel = "disk/disk_lnx_disk_get_model";
constexpr const char* kSrcVendor = "disk/disk_lnx_disk_get_vendor";
constexpr const char* kSrcSsd = "disk/disk_is_ssd";
constexpr const char* kSrcProtocol = "disk/disk_scsi_protocol_get";
constexpr const char* kSrcSata = "disk/disk_is_sata_disk";

struct VendorRow {
  const char* pattern;
  const char* vendor;
};
const VendorRow kAtaVendors[] = {
    {"^ST.+", "Seagate"},          {"^D...-.+", "IBM"},         {"^IBM.+", "IBM"},
    {"^HITACHI.+", "Hitachi"},     {"^IC.+", "Hitachi"},        {"^HTS.+", "Hitachi"},
    {"^FUJITSU.+", "Fujitsu"},     {"^MP.+", "Fujitsu"},        {"^TOSHIBA.+", "Toshiba"},
    {"^MK.+", "Toshiba"},          {"^MAXTOR.+", "Maxtor"},     {"^Pioneer.+", "Pioneer"},
    {"^PHILIPS.+", "Philips"},     {"^QUANTUM.+", "Quantum"},   {"FIREBALL.+", "Quantum"},
    {"^WDC.+", "Western Digital"}, {"WD.+", "Western Digital"},
};

struct RecordFree {
  void operator()(VORNDiskInfo* p) const { VORNDiskInfoFree(p); }
};
using RecordPtr = std::unique_ptr<VORNDiskInfo, RecordFree>;

}  // namespace

VORNDiskInfo* VORNDiskInfoFree(VORNDiskInfo* pInfo) {
  std::free(pInfo);
  return nullptr;
}

int VORNLnxDiskModelGet(const char* szDiskPath, char* szModel, int cbModel) {
  if (!szDiskPath || !szModel || cbModel <= 0) {
    VXM_LOG_SRC(LOG_ERR, kSrcModel, "Bad parameters.");
    return -1;
  }
  const std::string file = "/sys/block/" + vxm::hw::LastComponent(szDiskPath) + "/device/model";
  vxm::UniqueFile f(vxm::sys::fopen(file.c_str(), "re"));
  if (!f) {
    VXM_LOG_SRC(LOG_ERR, kSrcModel, "Failed to open %s", file.c_str());
    return -1;
  }
  std::memset(szModel, 0, static_cast<size_t>(cbModel));
  if (!VLIBCProcFgets(szModel, cbModel, f.get())) {
    VXM_LOG_SRC(LOG_ERR, kSrcModel, "Failed get disk model");
    return -1;
  }
  if (char* nl = std::strchr(szModel, '\n')) *nl = '\0';
  if (VLIBCStrTrim(szModel, nullptr, nullptr) < 1)
    VXM_LOG_SRC(LOG_ERR, kSrcModel, "Failed to trim model %s.", szModel);
  return 0;
}

int VORNLnxDiskVendorGet(const char* szDiskPath, char* szVendor, int cbVendor) {
  if (!szDiskPath || !szVendor || cbVendor <= 0) {
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, kSrcVendor);
    return -1;
  }
  const std::string file = "/sys/block/" + vxm::hw::LastComponent(szDiskPath) + "/device/vendor";
  vxm::UniqueFile f(vxm::sys::fopen(file.c_str(), "re"));
  if (!f) {
    VLIBCErrSet(VLIBC_ERR_NO_FILE, kSrcVendor);
    return -1;
  }
  std::memset(szVendor, 0, static_cast<size_t>(cbVendor));
  if (!VLIBCProcFgets(szVendor, cbVendor, f.get())) {
    VLIBCErrSet(VLIBC_ERR_READ, kSrcVendor);
    return -1;
  }
  if (char* nl = std::strchr(szVendor, '\n')) *nl = '\0';
  if (std::strncmp(szVendor, "ATA", 3) != 0) return 0;
  // ATA disks all say "ATA"; the maker shows in the model.
  char model[128];
  if (VORNLnxDiskModelGet(szDiskPath, model, sizeof model) != 0) return 0;
  for (const auto& row : kAtaVendors) {
    regex_t re;
    if (regcomp(&re, row.pattern, REG_EXTENDED | REG_ICASE | REG_NOSUB) != 0) {
      VLIBCErrSet(VLIBC_ERR_BAD_PARAM, kSrcVendor);
      continue;
    }
    const bool match = regexec(&re, model, 0, nullptr, 0) == 0;
    regfree(&re);
    if (match) {
      std::snprintf(szVendor, static_cast<size_t>(cbVendor), "%s", row.vendor);
      break;
    }
  }
  return 0;
}

int VORNDiskVendorGet(const char* szDiskPath, char* szVendor, int cbVendor) {
  if (!szDiskPath || !szVendor) {
    VXM_LOG_SRC(LOG_ERR, kSrcVendor, "Invalid input parameters");
    return -1;
  }
  if (VORNDiskCacheFileGet(szDiskPath, "vendor", szVendor, cbVendor) == 0) return 0;
  if (VORNLnxDiskVendorGet(szDiskPath, szVendor, cbVendor) == 0) return 0;
  VXM_LOG_SRC(LOG_DEBUG, kSrcVendor, "Fail to get disk vendor, err=[0x%d]", VLIBCErrGet());
  return -1;
}

int VORNDiskIsSSD(const char* szDevPath) {
  if (!szDevPath) {
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, kSrcSsd);
    return -1;
  }
  const std::string name = vxm::hw::DevScanName(szDevPath);
  if (name.empty() || name.size() > 63) {
    VXM_LOG_SRC(LOG_ERR, kSrcSsd, "Can't parse Node name from %s", szDevPath);
    return -1;
  }
  const std::string file = "/sys/block/" + name + "/queue/rotational";
  vxm::UniqueFd fd(vxm::sys::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) {
    VXM_LOG_SRC(LOG_ERR, kSrcSsd, "Can't open file %s", file.c_str());
    return -1;
  }
  char c = '0';
  if (VLIBCProcRead(fd.get(), &c, 1) < 0) {
    VXM_LOG_SRC(LOG_ERR, kSrcSsd, "Can't read file %s", file.c_str());
    return -1;
  }
  return c == '0' ? 1 : 0;
}

int VORNDiskScsiProtocolGet(const char* szDiskPath) {
  if (!szDiskPath) {
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, kSrcProtocol);
    return VORN_PROTOCOL_UNKNOWN;
  }
  return VLIBCIsVirtualPlatform() == 1 ? VORN_PROTOCOL_SCSI : VORN_PROTOCOL_UNKNOWN;
}

int VORNDiskIsSataDisk(const char* szDiskPath) {
  if (!szDiskPath) {
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, kSrcSata);
    return 0;
  }
  const int protocol = VORNDiskScsiProtocolGet(szDiskPath);
  if (protocol != VORN_PROTOCOL_UNKNOWN) return protocol == VORN_PROTOCOL_SATA ? 1 : 0;
  return VLIBCSupportSAS() == 1 ? 0 : 1;
}

int DiskInfoRead(const char* szDiskPath, VORNDiskInfo** ppInfo) {
  if (!szDiskPath || !ppInfo) {
    VXM_LOG_SRC(LOG_ERR, kSrcInfo, "bad paramters");
    return -1;
  }
  RecordPtr info(static_cast<VORNDiskInfo*>(std::calloc(1, sizeof(VORNDiskInfo))));
  if (!info) {
    VXM_LOG_SRC(LOG_ERR, kSrcInfo, "Failed to calloc for %s, errno=%m", szDiskPath);
    return -1;
  }
  VORNDiskLocation loc;
  if (VORNDiskPathParse(szDiskPath, &loc) != 0) {
    VXM_LOG_SRC(LOG_ERR, kSrcInfo, "Failed to parse disk path %s", szDiskPath);
    return -1;
  }
  info->index = loc.index;
  info->container = loc.container;
  info->unit = loc.unit;
  info->partition = loc.partition;
  info->slot = loc.slot;
  char disk[128];
  if (VORNDiskPartitionNumRemove(szDiskPath, disk, sizeof disk) != 0) return -1;
  std::string path, name;
  if (std::strncmp(disk, "/dev", 4) == 0) {
    path = disk;
    name = VORNDiskNameFromPath(disk);
  } else {
    path = std::string("/dev/") + disk;
    name = disk;
  }
  // The kernel's names fit; a longer one would be cut into another disk.
  if (name.size() >= sizeof info->name || path.size() >= sizeof info->path) {
    VXM_LOG_SRC(LOG_ERR, kSrcInfo, "Failed to parse disk path %s", szDiskPath);
    return -1;
  }
  std::memcpy(info->name, name.c_str(), name.size() + 1);
  VORNLnxDiskModelGet(path.c_str(), info->model, sizeof info->model);
  const std::string sizeFile = "/sys/block/" + vxm::hw::LastComponent(path) + "/size";
  {
    vxm::UniqueFile f(vxm::sys::fopen(sizeFile.c_str(), "re"));
    if (!f) {
      VXM_LOG_SRC(LOG_ERR, kSrcInfo, "Failed to open %s", sizeFile.c_str());
      return -1;
    }
    unsigned long long sectors = 0;
    if (std::fscanf(f.get(), "%llu", &sectors) != 1) {
      VXM_LOG_SRC(LOG_ERR, kSrcInfo, "Failed to get size\n");
      return -1;
    }
    info->size = static_cast<uint64_t>(sectors) * 512ULL;
  }
  if (VORNDiskIsSecureErasing(path.c_str()) == 1) {
    // An erased disk answers no block size; its record says 0.
    info->erasing = 1;
    std::memcpy(info->path, path.c_str(), path.size() + 1);
    *ppInfo = info.release();
    return 1;
  }
  const std::string blockFile = "/sys/block/" + name + "/queue/logical_block_size";
  std::string line;
  {
    vxm::UniqueFile f(vxm::sys::fopen(blockFile.c_str(), "re"));
    if (!f) {
      VXM_LOG_SRC(LOG_ERR, kSrcInfo, "Fail to fopen [%s]. errno=%m", blockFile.c_str());
    } else if (char buf[128]; !std::fgets(buf, sizeof buf, f.get())) {
      VXM_LOG_SRC(LOG_ERR, kSrcInfo, "Fail to get disk logical block size");
      f.reset();
    } else {
      line = buf;
    }
    if (!f) {
      VXM_LOG_SRC(LOG_ERR, kSrcInfo, "Fail to get disk logical block size");
      return -1;
    }
  }
  info->logicalBlockSize = static_cast<int32_t>(std::strtol(line.c_str(), nullptr, 10));
  std::memcpy(info->path, path.c_str(), path.size() + 1);
  *ppInfo = info.release();
  return 1;
}

int VORNDiskInfoGet(const char* szDiskPath, VORNDiskInfo** ppInfo) {
  if (!szDiskPath || !ppInfo) {
    VXM_LOG_SRC(LOG_ERR, kSrcInfo, "bad paramters");
    return -1;
  }
  const int rc = DiskInfoRead(szDiskPath, ppInfo);
  if (rc < 1) {
    VXM_LOG_SRC(LOG_ERR, kSrcInfo, "fail to get disk information");
    return rc;
  }
  if (VLIBCIsVirtualPlatform() != 1)
    (*ppInfo)->temperature = VORNDiskTemperatureGet((*ppInfo)->path);
  return 1;
}
