// Port classification: the platform's bay masks, the disks expansion units
// report, and the index and slot of M.2 SATA devices.
#include <fcntl.h>
#include <glob.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "hw/disk/disk_internal.h"
#include "platform/io.h"
#include "platform/sys.h"
#include "vlibc/conf.h"
#include "vlibc/errstate.h"
#include "vlibc/file.h"

namespace {

constexpr const char* kSrcPortCheck = "external/external_disk_port_check";
constexpr const char* kSrcEnumEunit = "external/external_disk_port_enum_eunit";
constexpr const char* kSrcToContainer = "disk/disk_port_to_container";
constexpr const char* kSrcContainer = "disk/disk_container_get";
constexpr const char* kSrcCheckValid = "disk/disk_check_valid";
constexpr const char* kSrcIndexSlot = "disk/disk_index_and_slot_get";
constexpr const char* kExtensionPorts = "/etc.defaults/extensionPorts";

struct PortMasks {
  unsigned long long usb = 0, esata = 0, internal = 0, cache = 0;
};

PortMasks& Masks() {
  static PortMasks masks;
  return masks;
}

bool Bit(unsigned long long mask, int index) {
  return index >= 0 && index < 64 && ((mask >> index) & 1ULL);
}

// One mask; false when the key is missing.
bool ReadMask(const char* key, unsigned long long* mask) {
  char value[65];
  if (VLIBCFileGetKeyValue(VLIBC_DEFAULTS_CONF, key, value, sizeof value, 0) <= 0) return false;
  *mask = std::strtoull(value, nullptr, 16);
  return true;
}

bool LoadMasks() {
  PortMasks& m = Masks();
  if (!ReadMask("usbportcfg", &m.usb)) {
    VXM_LOG_SRC(LOG_ERR, kSrcPortCheck, "Get %s key from %s Error", "usbportcfg",
                VLIBC_DEFAULTS_CONF);
    return false;
  }
  for (auto [key, mask] :
       {std::pair{"esataportcfg", &m.esata}, std::pair{"internalportcfg", &m.internal},
        std::pair{"cacheportcfg", &m.cache}})
    if (!ReadMask(key, mask)) *mask = 0;
  return true;
}

}  // namespace

namespace vxm::hw {
void ResetPortMasks() { Masks() = PortMasks{}; }
}  // namespace vxm::hw

int VORNExternalDiskPortEnumEunit(int openTest, char* szBuf, int cbBuf) {
  if (!szBuf) {
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, kSrcEnumEunit);
    return -1;
  }
  if (cbBuf > 0) szBuf[0] = '\0';
  int result = -1;
  std::vector<std::string> hosts;
  vxm::hw::PhysicalGlob("/sys/class/scsi_host/host*", &hosts);
  size_t used = 0;
  for (const auto& host : hosts) {
    const std::string info = host + "/vorn_pm_info";
    char list[256];
    if (VLIBCFileGetKeyValue(info.c_str(), "vorn_device_list", list, sizeof list, 0) <= 0) continue;
    const char* p = list;
    for (;;) {
      char name[17] = "";
      int n = 0;
      if (std::sscanf(p, "/dev/%16[a-zA-Z]%n", name, &n) != 1) break;
      const size_t len = std::strlen(name);
      p += n;
      // A longer name would go in cut, naming another disk.
      if (len > 15) break;
      if (openTest) {
        const std::string dev = std::string("/dev/") + name;
        vxm::UniqueFd fd(vxm::sys::open(dev.c_str(), O_RDWR | O_CLOEXEC));
        if (!fd) {
          if (*p != ',') break;
          ++p;
          continue;
        }
      }
      // The name, its blank and the terminator must all fit.
      if (cbBuf <= 0 || used + len + 2 > static_cast<size_t>(cbBuf)) {
        VLIBCErrSet(VLIBC_ERR_PORT_BUFFER, kSrcEnumEunit);
        return -1;
      }
      std::snprintf(szBuf + used, static_cast<size_t>(cbBuf) - used, "%s ", name);
      used += len + 1;
      result = 0;
      if (*p != ',') break;
      ++p;
    }
  }
  return result;
}

int VORNExternalDiskPortTypeGet(const char* szDiskName) {
  if (Masks().usb == 0 && !LoadMasks()) return VORN_PORT_UNKNOWN;
  if (!szDiskName) return VORN_PORT_UNKNOWN;
  if (std::strncmp(szDiskName, "isd", 3) == 0) return VORN_PORT_ISD;
  if (std::strncmp(szDiskName, "sd", 2) != 0) {
    VXM_LOG_SRC(LOG_DEBUG, kSrcPortCheck,
                "expected sdx or /dev/sdx, not %s, not match any port type", szDiskName);
    return VORN_PORT_UNKNOWN;
  }
  const int index = VORNDiskIndexFromName(szDiskName);
  if (index < 0) {
    VXM_LOG_SRC(LOG_ERR, kSrcPortCheck, "error or not supported disk path %s.", szDiskName);
    return VORN_PORT_UNKNOWN;
  }
  const PortMasks& m = Masks();
  if (m.esata) {
    if (index > 25) {
      if (Bit(m.esata, index / 26 - 1)) return VORN_PORT_EUNIT;
    } else if (Bit(m.esata, index)) {
      char list[1024];
      if (VORNExternalDiskPortEnumEunit(0, list, sizeof list) == 0 &&
          vxm::hw::ListHasWord(list, szDiskName))
        return VORN_PORT_EUNIT;
      return VORN_PORT_ESATA;
    }
  }
  if (Bit(m.internal, index)) return VORN_PORT_INTERNAL;
  if (Bit(m.usb, index)) return VORN_PORT_USB;
  if (Bit(m.cache, index)) return VORN_PORT_M2;
  return VORN_PORT_OTHER;
}

int VORNExternalDiskPortCheck(const char* szDiskPath) {
  if (!szDiskPath) {
    VXM_LOG_SRC(LOG_ERR, kSrcPortCheck, "device path should not be NULL");
    return VORN_PORT_UNKNOWN;
  }
  if (VORNDiskCheckValid(szDiskPath) == 0) {
    VXM_LOG_SRC(LOG_INFO, kSrcPortCheck, "The device %s is blocked", szDiskPath);
    return VORN_PORT_BLOCKED;
  }
  if (std::strstr(szDiskPath, "mmcblk")) return VORN_PORT_SDMMC;
  if (std::strstr(szDiskPath, "nvc")) {
    if (VORNM2AdapterCardSlotGet(szDiskPath) == VORN_M2_CARD_NONE) {
      VXM_LOG_SRC(LOG_ERR, kSrcPortCheck, "Unkonwn port location of M.2 SATA device: %s",
                  szDiskPath);
      return VORN_PORT_UNKNOWN;
    }
    return VORN_PORT_M2;
  }
  if (std::strstr(szDiskPath, "sysd")) return VORN_PORT_SYSD;
  char disk[32];
  if (VORNDiskPartitionNumRemove(szDiskPath, disk, sizeof disk) != 0) return VORN_PORT_UNKNOWN;
  const char* name = disk;
  if (const char* dev = std::strstr(disk, "/dev")) {
    // Five past "/dev" would lie beyond a text that ends in it.
    const size_t rest = std::strlen(dev);
    name = dev + (rest >= 5 ? 5 : rest);
  }
  if (std::strncmp(name, "vornboot", 8) == 0) return VORN_PORT_BOOT;
  return VORNExternalDiskPortTypeGet(name);
}

int VORNDiskPortToContainer(int portType, int* pContainer) {
  int c;
  switch (portType) {
    case VORN_PORT_INTERNAL:
      c = VORN_CONTAINER_INTERNAL;
      break;
    case VORN_PORT_EUNIT:
      c = VORN_CONTAINER_EUNIT;
      break;
    case VORN_PORT_USB:
    case VORN_PORT_OTHER:
    case VORN_PORT_SDMMC:
      c = VORN_CONTAINER_USB;
      break;
    case VORN_PORT_ESATA:
      c = VORN_CONTAINER_ESATA;
      break;
    case VORN_PORT_M2:
      c = VORN_CONTAINER_M2;
      break;
    case VORN_PORT_SYSD:
      c = VORN_CONTAINER_SYSD;
      break;
    default:
      VXM_LOG_SRC(LOG_DEBUG, kSrcToContainer, "Unknown diskType");
      return -1;
  }
  if (pContainer) *pContainer = c;
  return 0;
}

int VORNDiskContainerGet(const char* szDiskPath, int* pContainer) {
  if (!szDiskPath || !pContainer) {
    VXM_LOG_SRC(LOG_ERR, kSrcContainer, "bad paramters");
    return -1;
  }
  return VORNDiskPortToContainer(VORNExternalDiskPortCheck(szDiskPath), pContainer);
}

int VORNDiskCheckValid(const char* szDiskPath) {
  if (!szDiskPath) {
    VXM_LOG_SRC(LOG_ERR, kSrcCheckValid, "device path should not be NULL");
    return -1;
  }
  if (!std::strstr(szDiskPath, "nvc")) return 1;
  const int card = VORNM2AdapterCardSlotGet(szDiskPath);
  if (card == VORN_M2_CARD_NONE) {
    VXM_LOG_SRC(LOG_ERR, kSrcCheckValid, "%s is on unknown adapter card", szDiskPath);
    return 0;
  }
  if (card == VORN_M2_CARD_ON_BOARD) return 1;
  const char* model = VORNM2AdapterCardModelName(card);
  const int supported = VORNAdapterCardConfGet(model, "sup_sata");
  if (supported < 0) {
    VXM_LOG_SRC(LOG_ERR, kSrcCheckValid, "failed to get %s adapter card conf", model);
    return supported;
  }
  return supported == 1 ? 1 : 0;
}

namespace {

int DiskHostPort(const std::string& name, int* index) {
  const std::string pattern = "/sys/block/" + name + "/../../../../../ata_port/ata*/port_no";
  std::vector<std::string> found;
  const int rc = vxm::hw::PhysicalGlob(pattern, &found);
  if (rc == GLOB_ABORTED) {
    VXM_LOG_SRC(LOG_ERR, kSrcIndexSlot, "read error :%s", pattern.c_str());
    return -1;
  }
  if (rc == GLOB_NOSPACE) {
    VXM_LOG_SRC(LOG_ERR, kSrcIndexSlot, "out of memory to alloc glob function when looking for:%s",
                pattern.c_str());
    return -1;
  }
  if (rc != 0 || found.empty()) {
    VXM_LOG_SRC(LOG_ERR, kSrcIndexSlot, "glob found nothing: %s", pattern.c_str());
    return -1;
  }
  vlibc::SzList lines(1024);
  if (!lines) {
    VXM_LOG_SRC(LOG_ERR, kSrcIndexSlot, "fail to allocate pslAtaPortNo");
    return -1;
  }
  if (VLIBCFileReadLines(found[0].c_str(), lines.addr()) != 0 || lines.count() < 1 ||
      std::sscanf(lines[0], "%d", index) != 1) {
    VXM_LOG_SRC(LOG_ERR, kSrcIndexSlot, "Fail to read ata port_no of %s", found[0].c_str());
    return -1;
  }
  return 0;
}

int CardSlot(const std::string& name, int* slot) {
  vlibc::SzHash ids(1024);
  if (!ids) {
    VXM_LOG_SRC(LOG_ERR, kSrcIndexSlot, "fail to allocate pshPCIDeviceIds");
    return -1;
  }
  vlibc::SzList keys(1024);
  if (!keys) {
    VXM_LOG_SRC(LOG_ERR, kSrcIndexSlot, "fail to allocate pslPCIKeys");
    return -1;
  }
  if (VLIBCFileGetSection(kExtensionPorts, "pci", ids.addr()) < 0) {
    VXM_LOG_SRC(LOG_ERR, kSrcIndexSlot, "fail to get all pci device Ids from %s", kExtensionPorts);
    return -1;
  }
  if (VLIBCSzHashEnumKey(ids.get(), keys.addr()) < 0) {
    VXM_LOG_SRC(LOG_ERR, kSrcIndexSlot, "fail to enum all pci device ports");
    return -1;
  }
  const std::string block = "/sys/block/" + name;
  const std::string real = vxm::sys::realpath(block.c_str());
  if (real.empty()) {
    VXM_LOG_SRC(LOG_ERR, kSrcIndexSlot, "Fail to get real path of %s", block.c_str());
    return -1;
  }
  int rc = -1;
  vxm::hw::ForEachPart(real, '/', [&](std::string_view part) {
    for (int k = 0; k < keys.count(); ++k) {
      const char* key = keys[k];
      if (!key) {
        VXM_LOG_SRC(LOG_ERR, kSrcIndexSlot, "fail to get pci device sequence");
        continue;
      }
      const char* id = ids[key];
      if (!id) {
        VXM_LOG_SRC(LOG_ERR, kSrcIndexSlot, "find no pci device id");
        continue;
      }
      if (std::strncmp(part.data(), id, part.size()) != 0) continue;
      if (std::sscanf(key, "pci%d", slot) == 1) {
        rc = 0;
      } else {
        VXM_LOG_SRC(LOG_ERR, kSrcIndexSlot, "Fail to paring pci slot from %s", key);
      }
      return false;
    }
    return true;
  });
  return rc;
}

}  // namespace

int VORNDiskIndexAndSlotGet(const char* szDiskPath, int* pIndex, int* pSlot) {
  if (!szDiskPath || !pIndex || !pSlot) {
    VXM_LOG_SRC(LOG_ERR, kSrcIndexSlot, "Bad Parameters");
    return -1;
  }
  char disk[4096];
  if (VORNDiskPartitionNumRemove(szDiskPath, disk, sizeof disk) != 0) {
    VXM_LOG_SRC(LOG_ERR, kSrcIndexSlot, "Fail to remove the partition number of %s", szDiskPath);
    return -1;
  }
  const std::string name = VORNDiskNameFromPath(disk);
  if (DiskHostPort(name, pIndex) != 0) {
    VXM_LOG_SRC(LOG_ERR, kSrcIndexSlot, "Fail to get disk host port: %s", szDiskPath);
    return -1;
  }
  const int card = VORNM2AdapterCardSlotGet(szDiskPath);
  if (card == VORN_M2_CARD_NONE) {
    VXM_LOG_SRC(LOG_ERR, kSrcIndexSlot, "Unknown M2 card model: %s", szDiskPath);
    return -1;
  }
  if (card == VORN_M2_CARD_ON_BOARD) {
    // On-board slots would be renumbered by hardware version; no version
    // has such a map.
    char version[32];
    VORNHwVersionGet(version, sizeof version);
    VXM_LOG_SRC(LOG_ERR, kSrcIndexSlot, "disk index and slot remap failed");
    return -1;
  }
  if (CardSlot(name, pSlot) != 0) {
    VXM_LOG_SRC(LOG_ERR, kSrcIndexSlot, "Fail to get disk PCI slot: %s", szDiskPath);
    return -1;
  }
  return 0;
}
