// Which verdict the platform's compatibility database gives a disk for a
// build: the database of where the disk sits, its model's entry, its
// firmware's time line.
#include <regex.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "hw/compat/compat_internal.h"
#include "hw/compat/json_file.h"
#include "hw/disk/disk_internal.h"
#include "hw/smart/privileged.h"
#include "vlibc/conf.h"
#include "vlibc/file.h"
#include "vlibc/str.h"

namespace {

constexpr const char* kSrc = "disk_compatibility";
constexpr const char* kVersionFile = "/etc.defaults/VERSION";
constexpr const char* kDbFormat = "/var/lib/disk-compatibility/%s_v7.db";

// A build threshold or version text: "build.nano", each part a decimal
// number. Nano numbers count, they are no fraction: 10 is above 2.
struct Version {
  long build = 0;
  long nano = 0;
  bool operator>(const Version& o) const {
    return build != o.build ? build > o.build : nano > o.nano;
  }
};

bool ParseVersion(const char* text, Version* v) {
  if (!text) return false;
  char* end = nullptr;
  const long build = std::strtol(text, &end, 10);
  if (end == text) return false;
  long nano = 0;
  if (*end == '.') {
    const char* start = end + 1;
    if (*start == '\0') {
      end = const_cast<char*>(start);
    } else {
      nano = std::strtol(start, &end, 10);
      if (end == start) return false;
    }
  }
  while (*end == ' ' || *end == '\t' || *end == '\n') ++end;
  if (*end != '\0') return false;
  v->build = build;
  v->nano = nano;
  return true;
}

void LogBadTimetag(const char* text) {
  VXM_LOG_SRC(LOG_ERR, kSrc, "unexpected input string: %s", text ? text : "");
  VXM_LOG_SRC(LOG_ERR, kSrc, "Failed to transform timetag: %s from char to float",
              text ? text : "");
}

int LevelOf(const char* word) {
  if (std::strcmp(word, "support") == 0) return VORN_DISK_COMPAT_SUPPORT;
  if (std::strcmp(word, "not_support") == 0) return VORN_DISK_COMPAT_NOT_SUPPORT;
  return VORN_DISK_COMPAT_UNVERIFIED;
}

// The model's entry: the exact key, else the first key (in file order)
// that as a pattern matches anywhere in the model.
json_object* ModelEntry(json_object* info, const char* model) {
  json_object* entry = nullptr;
  if (!json_object_is_type(info, json_type_object)) return nullptr;
  if (json_object_object_get_ex(info, model, &entry)) return entry;
  json_object_object_foreach(info, key, value) {
    if (VORNDiskRegexMatch(model, key, REG_EXTENDED | REG_ICASE, 0, 0) == 1) return value;
  }
  return nullptr;
}

bool Empty(json_object* o) {
  return !o || (json_object_is_type(o, json_type_object) && json_object_object_length(o) == 0);
}

// The name part of the database for a disk that is on no known card.
int ContainerName(const char* szDiskName, const std::string& machine, std::string* name) {
  char container[128];
  // The lookup leaves the buffer alone for a disk in the machine.
  std::memset(container, 0, sizeof container);
  int rc;
  {
    // The unit's attributes are root's to read.
    vxm::hw::PrivilegedSection root(kSrc);
    rc = VORNDiskLocateHostGetAnyUnit(szDiskName, container, sizeof container, 0);
  }
  if (rc != 0) {
    VXM_LOG_SRC(LOG_ERR, kSrc, "Failed to get container name %s", szDiskName);
    return -1;
  }
  std::string unit = container;
  if (unit.empty() || VLIBCSupportVornDriveAbility() == 1) {
    *name = machine + "_host";
    return 0;
  }
  const size_t dash = unit.rfind('-');
  if (dash != std::string::npos && dash + 1 < unit.size() &&
      unit.find_first_not_of("0123456789", dash + 1) == std::string::npos)
    unit.resize(dash);
  *name = unit;
  return 0;
}

}  // namespace

namespace vxm::hw {

int ModelCompatibility(json_object* info, const char* model, const char* firmware,
                       const char* version) {
  json_object* entry = ModelEntry(info, model);
  if (!entry) return VORN_DISK_COMPAT_UNVERIFIED;
  json_object* timeline = nullptr;
  if (!json_object_object_get_ex(entry, firmware, &timeline) &&
      !json_object_object_get_ex(entry, "default", &timeline))
    VXM_LOG_SRC(LOG_ERR, kSrc, "There's no default firmware for disk model info %s",
                JsonText(entry).c_str());
  if (Empty(timeline)) {
    VXM_LOG_SRC(LOG_ERR, kSrc, "Failed to get default time line for disk model %s firmware %s",
                model, firmware);
    VXM_LOG_SRC(LOG_ERR, kSrc, "Failed to get compatibility info");
    return VORN_DISK_COMPAT_NO_ANSWER;
  }
  int level = VORN_DISK_COMPAT_NO_ANSWER;
  if (VORNDiskCompatibilityTimelineGet(timeline, version, &level) != 0) {
    VXM_LOG_SRC(LOG_ERR, kSrc, "Failed to get compatibility timeline from database");
    return VORN_DISK_COMPAT_NO_ANSWER;
  }
  return level;
}

}  // namespace vxm::hw

int VORNJsonStringGet(json_object* pObj, const char* szKey, char* szBuf, int cbBuf) {
  json_object* value = nullptr;
  if (!pObj || !szKey || !szBuf || cbBuf < 0 || !json_object_object_get_ex(pObj, szKey, &value))
    return -1;
  if (cbBuf == 0) return 0;
  std::snprintf(szBuf, static_cast<size_t>(cbBuf), "%s", json_object_get_string(value));
  return 0;
}

int VORNJsonArrayGet(json_object* pObj, const char* szKey, json_object** ppArray) {
  json_object* value = nullptr;
  if (!pObj || !szKey || !ppArray || !json_object_object_get_ex(pObj, szKey, &value) ||
      !json_object_is_type(value, json_type_array))
    return -1;
  *ppArray = value;
  return 0;
}

int VORNDiskCompatibilityTimelineGet(json_object* pTimeline, const char* szVersion, int* pLevel) {
  if (!pTimeline || !szVersion || !pLevel) {
    VXM_LOG_SRC(LOG_ERR, kSrc, "Invalid Input");
    return -1;
  }
  json_object* thresholds = nullptr;
  json_object* intervals = nullptr;
  const bool hasThresholds = VORNJsonArrayGet(pTimeline, "vxm_ver", &thresholds) == 0;
  const bool hasIntervals = VORNJsonArrayGet(pTimeline, "compatibility_interval", &intervals) == 0;
  const size_t nThresholds = hasThresholds ? json_object_array_length(thresholds) : 0;
  const size_t nIntervals = hasIntervals ? json_object_array_length(intervals) : 0;
  if (nThresholds == 0 && nIntervals == 0) return -1;
  if (nIntervals != nThresholds + 1) {
    VXM_LOG_SRC(LOG_ERR, kSrc, "length does not match: %s", vxm::hw::JsonText(pTimeline).c_str());
    return -1;
  }
  Version version;
  if (!ParseVersion(szVersion, &version)) {
    LogBadTimetag(szVersion);
    version = Version{};
  }
  size_t index = nThresholds;
  for (size_t i = 0; i < nThresholds; ++i) {
    json_object* element = json_object_array_get_idx(thresholds, i);
    if (!element) {
      VXM_LOG_SRC(LOG_ERR, kSrc, "Failed to get array's index %zu from %s", i,
                  vxm::hw::JsonText(thresholds).c_str());
      continue;
    }
    Version threshold;
    const char* text = json_object_get_string(element);
    if (!ParseVersion(text, &threshold)) {
      LogBadTimetag(text);
      continue;
    }
    if (threshold > version) {
      index = i;
      break;
    }
  }
  json_object* interval = json_object_array_get_idx(intervals, index);
  json_object* word = nullptr;
  if (!interval) {
    VXM_LOG_SRC(LOG_ERR, kSrc, "Failed to get array's index %zu from %s", index,
                vxm::hw::JsonText(intervals).c_str());
    *pLevel = VORN_DISK_COMPAT_NO_ANSWER;
  } else if (!json_object_object_get_ex(interval, "compatibility", &word) || !word) {
    // A null word names no level either.
    VXM_LOG_SRC(LOG_ERR, kSrc, "Failed to get compatibility From Node %s",
                vxm::hw::JsonText(interval).c_str());
    *pLevel = VORN_DISK_COMPAT_NO_ANSWER;
  } else {
    *pLevel = LevelOf(json_object_get_string(word));
  }
  return 0;
}

int VORNDiskCompatibilityDbPathGet(const char* szDiskName, char* szPath, int cbPath) {
  if (!szDiskName || !szPath || cbPath <= 0) return -1;
  const int card = VORNM2AdapterCardSlotGet(szDiskName);
  char model[32] = "";
  if (VLIBCFileGetKeyValue(VLIBC_DEFAULTS_CONF, "upnpmodelname", model, sizeof model, 0) <= 0) {
    VXM_LOG_SRC(LOG_ERR, kSrc, "Failed to get value of %s in %s", "upnpmodelname",
                VLIBC_DEFAULTS_CONF);
    return -1;
  }
  if (!VLIBCStrCaseLower(model, 0, nullptr, sizeof model) ||
      VLIBCStrTrimSpace(model, nullptr) < 0) {
    VXM_LOG_SRC(LOG_ERR, kSrc, "Failed to lower case/trim model name %s", model);
    return -1;
  }
  std::string name;
  if (card >= VORN_M2_CARD_TARVIX && card <= VORN_M2_CARD_OSMIRA) {
    const char* cardName = VORNM2AdapterCardModelName(card);
    name = std::string(model) + "_" + (cardName ? cardName : "");
  } else if (ContainerName(szDiskName, model, &name) != 0) {
    return -1;
  }
  std::string lower = name;
  if (!VLIBCStrCaseLower(lower.data(), 0, nullptr, static_cast<int>(lower.size() + 1))) {
    VXM_LOG_SRC(LOG_ERR, kSrc, "Failed to lower case container name %s", name.c_str());
    return -1;
  }
  const int n = std::snprintf(szPath, static_cast<size_t>(cbPath), kDbFormat, lower.c_str());
  // A cut path would name another database.
  return n >= 0 && n < cbPath ? 0 : -1;
}

int VORNDiskCompatibilityVersionGet(int* pBuild, int* pNano) {
  if (!pBuild || !pNano) {
    VXM_LOG_SRC(LOG_ERR, kSrc, "Invalid input");
    return -1;
  }
  char base[16] = "", nano[16] = "";
  if (VLIBCFileGetKeyValue(kVersionFile, "base", base, sizeof base, 0) <= 0) {
    VXM_LOG_SRC(LOG_ERR, kSrc, "Failed to get VXM base number");
    return -1;
  }
  if (VLIBCFileGetKeyValue(kVersionFile, "nano", nano, sizeof nano, 0) <= 0) {
    VXM_LOG_SRC(LOG_ERR, kSrc, "Failed to get VXM nano number");
    return -1;
  }
  auto decimal = [](const char* text, const char* failure) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (end == text || *end != '\0') {
      VXM_LOG_SRC(LOG_ERR, kSrc, "%s%s", failure, text);
      return 0;
    }
    return static_cast<int>(v);
  };
  *pBuild = decimal(base, "Fail to get build number from ");
  *pNano = decimal(nano, "Fail to get nano from ");
  return 0;
}

int VORNDiskCompatibilityGetCurrent(const char* szDiskName, int force) {
  int build = 0, nano = 0;
  if (VORNDiskCompatibilityVersionGet(&build, &nano) != 0) {
    VXM_LOG_SRC(LOG_ERR, kSrc, "Fail to get vxm version from %s", kVersionFile);
    return VORN_DISK_COMPAT_NO_ANSWER;
  }
  return VORNDiskCompatibilityGet(szDiskName, build, nano, force);
}

int VORNDiskCompatibilityGet(const char* szDiskName, int build, int nano, int force) {
  if (!szDiskName) {
    VXM_LOG_SRC(LOG_ERR, kSrc, "Invalid argument");
    return VORN_DISK_COMPAT_NO_ANSWER;
  }
  if (!force && VLIBCSupportDiskCompatibility() != 1) return VORN_DISK_COMPAT_CHECK_OFF;
  const bool own = VORNDiskIsVornimax(szDiskName) == 1;
  char model[64] = "";
  if (VORNLnxDiskModelGet(szDiskName, model, sizeof model) != 0) {
    VXM_LOG_SRC(LOG_ERR, kSrc, "Failed to get Disk Model name %s", szDiskName);
    return VORN_DISK_COMPAT_NO_ANSWER;
  }
  if (VLIBCStrTrimSpace(model, nullptr) <= 0) {
    VXM_LOG_SRC(LOG_ERR, kSrc, "Failed to trim space %s", szDiskName);
    return VORN_DISK_COMPAT_NO_ANSWER;
  }
  char firmware[64] = "", serial[64] = "";
  if (SmartFirmAndSerialRead(szDiskName, firmware, sizeof firmware, serial, sizeof serial) != 0) {
    VXM_LOG_SRC(LOG_ERR, kSrc, "Failed to get firmware and SN of %s", szDiskName);
    return VORN_DISK_COMPAT_NO_ANSWER;
  }
  char path[4095];
  if (VORNDiskCompatibilityDbPathGet(szDiskName, path, sizeof path) != 0) {
    VXM_LOG_SRC(LOG_ERR, kSrc, "Failed to get database path on %s", szDiskName);
    return VORN_DISK_COMPAT_NO_ANSWER;
  }
  if (!VLIBCFileIsFile(path)) {
    VXM_LOG_SRC(LOG_ERR, kSrc, "Compatibility database %s is not exist", path);
    return VORN_DISK_COMPAT_NO_ANSWER;
  }
  vxm::hw::JsonPtr db = vxm::hw::LoadJsonFile(path);
  if (!db || !json_object_is_type(db.get(), json_type_object)) {
    VXM_LOG_SRC(LOG_ERR, kSrc, "Failed to load Compatibility database %s", path);
    return VORN_DISK_COMPAT_NO_ANSWER;
  }
  json_object* info = nullptr;
  if (!json_object_object_get_ex(db.get(), "disk_compatbility_info", &info)) {
    VXM_LOG_SRC(LOG_ERR, kSrc, "Failed to parse compatibility database %s", path);
    return VORN_DISK_COMPAT_NO_ANSWER;
  }
  char version[32];
  std::snprintf(version, sizeof version, "%d.%d", build, nano);
  const int level = vxm::hw::ModelCompatibility(info, model, firmware, version);
  return own && level == VORN_DISK_COMPAT_NOT_SUPPORT ? VORN_DISK_COMPAT_NOT_SUPPORT_OWN : level;
}
