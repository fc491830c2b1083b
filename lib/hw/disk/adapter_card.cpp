// Which adapter card, if any, holds an M.2 device or a network port.
#include <cstdio>
#include <cstring>
#include <string>

#include "hw/disk/disk_internal.h"
#include "platform/io.h"
#include "platform/sys.h"

namespace {

constexpr const char* kSrc = "vorn_m2_adapter_card";

// The platform maker's own PCI subsystem vendor id.
constexpr const char* kPlatformPciVendor = "0x1f3b";

const VORNM2Card kCards[] = {
    {VORN_M2_CARD_TARVIX, "0x111d", "0x806e", nullptr, nullptr, 0x420, 0x780, 7, 0, 8, 5, 0},
    {VORN_M2_CARD_QUELLON, "0x111d", "0x806e", nullptr, nullptr, 0x420, 0x780, 7, 1, 8, 5, 0},
    {VORN_M2_CARD_BRANTEL, "0x1b21", "0x2824", kPlatformPciVendor, "0x2002", 0, 0, 0, 0, 8, 5, 2},
    {VORN_M2_CARD_OSMIRA, "0x1b21", "0x2824", kPlatformPciVendor, "0x3001", 0, 0, 0, 0, 0, 5, 0},
};

const char* const kModelNames[] = {"Tarvix", "Quellon", "Brantel", "Osmira", "ON-BOARD"};

bool FileMatches(const char* dir, const char* file, const char* expected) {
  const std::string path = std::string(dir) + "/" + file;
  return VORNSysfsValueMatch(path.c_str(), expected) == 1;
}

// Levels from the device's own folder up to its card's folder, by kind.
int Levels(const std::string& name, const VORNM2Card& card) {
  if (name.find("nvc") != std::string::npos || name.find("sata") != std::string::npos)
    return card.levelsSata;
  if (name.find("nvme") != std::string::npos) return card.levelsNvme;
  if (name.find("eth") != std::string::npos) return card.levelsEth;
  return 0;
}

}  // namespace

int VORNSysfsValueMatch(const char* szFile, const char* szExpected) {
  if (!szFile || !szExpected) {
    VXM_LOG_SRC(LOG_ERR, kSrc, "Bad Parameters");
    return 0;
  }
  vxm::UniqueFile f(vxm::sys::fopen(szFile, "re"));
  if (!f) return 0;
  char word[32] = "";
  if (std::fscanf(f.get(), "%31s", word) != 1) return 0;
  return std::strncmp(word, szExpected, std::strlen(szExpected)) == 0 ? 1 : 0;
}

int VORNM2CardMatch(const char* szPciDir, const VORNM2Card* pCard) {
  if (!szPciDir || !pCard) {
    VXM_LOG_SRC(LOG_ERR, kSrc, "Bad Parameters");
    return 0;
  }
  if (!FileMatches(szPciDir, "vendor", pCard->vendor) ||
      !FileMatches(szPciDir, "device", pCard->device))
    return 0;
  if (pCard->subsystemVendor)
    return FileMatches(szPciDir, "subsystem_vendor", pCard->subsystemVendor) &&
                   FileMatches(szPciDir, "subsystem_device", pCard->subsystemDevice)
               ? 1
               : 0;
  const std::string config = std::string(szPciDir) + "/config";
  vxm::UniqueFile f(vxm::sys::fopen(config.c_str(), "rbe"));
  if (!f) {
    VXM_LOG_SRC(LOG_ERR, kSrc, "%s could not be opened", config.c_str());
    return 0;
  }
  if (std::fseek(f.get(), pCard->configOffset, SEEK_SET) != 0) {
    VXM_LOG_SRC(LOG_ERR, kSrc, "fseek failed");
    return 0;
  }
  unsigned char b[4];
  if (std::fread(b, 1, sizeof b, f.get()) != sizeof b) {
    VXM_LOG_SRC(LOG_ERR, kSrc, "fscanf failed");
    return 0;
  }
  const uint32_t word = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                        static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
  return ((word & pCard->configMask) >> pCard->configShift) == pCard->configValue ? 1 : 0;
}

int VORNM2AdapterCardGetByDir(const char* szPciDir) {
  if (!szPciDir) return VORN_M2_CARD_NONE;
  for (const auto& card : kCards)
    if (VORNM2CardMatch(szPciDir, &card) == 1) return card.model;
  return VORN_M2_CARD_ON_BOARD;
}

const char* VORNM2AdapterCardModelName(int model) {
  if (model < 0 || model > VORN_M2_CARD_ON_BOARD) {
    VXM_LOG_SRC(LOG_ERR, kSrc, "Bad Parameter m2cModelID: %d", model);
    return nullptr;
  }
  return kModelNames[model];
}

int VORNM2AdapterCardSlotGet(const char* szDevPath) {
  if (!szDevPath) {
    VXM_LOG_SRC(LOG_ERR, kSrc, "Bad Parameters");
    return VORN_M2_CARD_NONE;
  }
  const std::string path = szDevPath;
  if (path.find("nvc") == std::string::npos && path.find("sata") == std::string::npos &&
      path.find("nvme") == std::string::npos && path.find("eth") == std::string::npos)
    return VORN_M2_CARD_NONE;
  std::string name = path.rfind("/dev/", 0) == 0 ? path.substr(5) : path;
  if (name.find('p') != std::string::npos) {
    // "%[^p]p*": the device before its partition suffix.
    if (name.empty() || name[0] == 'p') {
      VXM_LOG_SRC(LOG_ERR, kSrc, "Failed to parse device name from %s", szDevPath);
      return VORN_M2_CARD_ON_BOARD;
    }
    name.resize(name.find('p'));
  }
  const bool net = name.find("eth") != std::string::npos;
  const std::string link = net ? "/sys/class/net/" + name + "/device" : "/sys/block/" + name;
  for (const auto& card : kCards) {
    std::string real = vxm::sys::realpath(link.c_str());
    if (real.empty()) {
      VXM_LOG_SRC(LOG_ERR, kSrc, "Fail to get real path of %s", link.c_str());
      continue;
    }
    int levels = Levels(name, card);
    if (levels <= 0) continue;
    bool enough = true;
    for (int i = 0; i < levels && enough; ++i) {
      size_t slash = real.rfind('/');
      if (slash == std::string::npos || slash == 0)
        enough = false;
      else
        real.resize(slash);
    }
    if (!enough) continue;
    if (VORNM2CardMatch(real.c_str(), &card) == 1) return card.model;
  }
  return VORN_M2_CARD_ON_BOARD;
}

int VORNHwVersionGet(char* szBuf, int cbBuf) {
  if (!szBuf || cbBuf <= 0) return -1;
  vxm::UniqueFile f(vxm::sys::fopen("/proc/sys/kernel/vorn_hw_version", "re"));
  if (!f) return -1;
  std::memset(szBuf, 0, static_cast<size_t>(cbBuf));
  if (!std::fgets(szBuf, cbBuf, f.get())) return -1;
  if (char* cut = std::strstr(szBuf, "-j")) *cut = '\0';
  return 0;
}
