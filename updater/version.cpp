#include "updater/version.h"

#include <strings.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "platform/sys.h"
#include "updater/progress.h"
#include "updater/updt_log.h"
#include "vlibc/file.h"

namespace {

constexpr const char* kSrc = kSrcUtil;

// A value of at least one character fitting in size bytes.
bool ReadValue(const std::string& path, const char* key, char* buf, int size) {
  buf[0] = '\0';
  int r = VLIBCFileGetKeyValue(path.c_str(), key, buf, size, 0);
  if (r < 2) {
    buf[0] = '\0';
    return false;
  }
  return true;
}

void CopyField(char* dst, size_t size, const char* src) { std::snprintf(dst, size, "%s", src); }

int ToInt(const char* s) { return static_cast<int>(std::strtol(s, nullptr, 10)); }

// A regular, owner-readable, non-empty file.
bool IsVersionFile(const std::string& path) {
  struct stat st;
  if (vxm::sys::stat(path.c_str(), &st) != 0) return false;
  return (st.st_mode & 0xF100) == 0x8100 && st.st_size > 0;
}

std::string JoinPath(const char* dir, const char* name) { return std::string(dir) + "/" + name; }

// One key of a VERSION file. A field without a failure text may be absent;
// only a read error is logged for it.
struct Field {
  const char* key;
  char* buf;
  int size;
  const char* failure;
};

// Reads the fields in order; the first missing one is logged (with " in
// PATH" when inPath) and ends the read.
bool ReadFields(const std::string& path, const Field* fields, size_t count, const char* optional,
                bool inPath) {
  auto log = [&](const char* text) {
    std::string line = inPath ? std::string(text) + " in " + path : std::string(text);
    UPDT_LOG(kSrc, "%s", line.c_str());
  };
  for (size_t i = 0; i < count; ++i) {
    const Field& f = fields[i];
    if (f.failure == nullptr) {
      f.buf[0] = '\0';
      if (VLIBCFileGetKeyValue(path.c_str(), f.key, f.buf, f.size, 0) < 0) {
        log(optional);
        f.buf[0] = '\0';
      }
      continue;
    }
    if (!ReadValue(path, f.key, f.buf, f.size)) {
      log(f.failure);
      return false;
    }
  }
  return true;
}

}  // namespace

int UPDTSysVersionGet(const char* root, UPDTSysVersion* sys, int* err) {
  if (root == nullptr || sys == nullptr || err == nullptr) {
    UPDT_LOG(kSrc, "bad parameters");
    return -1;
  }
  std::memset(sys, 0, sizeof *sys);
  std::string conf = JoinPath(root, "etc.defaults/vorninfo.conf");
  std::string version = JoinPath(root, "etc.defaults/VERSION");
  char unique[129], osName[9], major[5], minor[5], phase[17], product[33], build[9];

  if (!ReadValue(conf, "unique", unique, sizeof unique)) {
    UPDT_LOG(kSrc, "fail to read unique in %s", conf.c_str());
    *err = UPDT_ERR_SYS_UNIQUE;
    return -1;
  }
  if (!ReadValue(conf, "os_name", osName, sizeof osName)) CopyField(osName, sizeof osName, "VXM");
  const Field fields[] = {
      {"majorversion", major, sizeof major, "fail to read major version"},
      {"minorversion", minor, sizeof minor, "fail to read minor version"},
      {"buildphase", phase, sizeof phase, "fail to read buildphase"},
      {"productversion", product, sizeof product, nullptr},
      {"buildnumber", build, sizeof build, "fail to read buildnumber"},
  };
  if (!ReadFields(version, fields, std::size(fields), "fail to read porduct version", true)) {
    *err = UPDT_ERR_SYS_VERSION;
    return -1;
  }
  sys->major = ToInt(major);
  sys->minor = ToInt(minor);
  sys->version = sys->major * 100 + sys->minor % 100;
  sys->buildnumber = ToInt(build);
  sys->buildphase = ToInt(phase);
  CopyField(sys->productversion, sizeof sys->productversion, product);
  CopyField(sys->unique, sizeof sys->unique, unique);
  CopyField(sys->os_name, sizeof sys->os_name, osName);
  if (sys->buildnumber == 0 || sys->version <= 99) {
    UPDT_LOG(kSrc, "bad buildnumber or version of system in [%s]: %s, %s, %s", root, build, major,
             minor);
    *err = UPDT_ERR_SYS_VERSION;
    return -1;
  }
  return 0;
}

int UPDTPatchVersionGet(const char* dir, UPDTPatchVersion* patch, int* err) {
  if (dir == nullptr || patch == nullptr || err == nullptr) {
    UPDT_LOG(kSrc, "bad parameters");
    return -1;
  }
  std::memset(patch, 0, sizeof *patch);
  std::string path = JoinPath(dir, "VERSION");
  if (path.size() >= 512 || !IsVersionFile(path)) {
    UPDT_LOG(kSrc, "the file [%s]", path.c_str());
    *err = UPDT_ERR_PATCH_VERSION;
    return -1;
  }
  char unique[129], major[5], minor[5], phase[17], product[33], build[9];
  char sizes[4][128];
  if (!ReadValue(path, "unique", unique, sizeof unique)) {
    *err = UPDT_ERR_PATCH_UNIQUE;
    return -1;
  }
  const Field fields[] = {
      {"majorversion", major, sizeof major, "Fail to read new major version"},
      {"minorversion", minor, sizeof minor, "Fail to read new minor version"},
      {"buildphase", phase, sizeof phase, "Fail to read new build phase"},
      {"productversion", product, sizeof product, nullptr},
      {"buildnumber", build, sizeof build, "Fail to read new build number"},
      {"extractsize", sizes[0], sizeof sizes[0], "Fail to get patch size"},
      {"packageextractsize", sizes[1], sizeof sizes[1], "Fail to get package size"},
      {"indexdbextractsize", sizes[2], sizeof sizes[2], "Fail to get indexdb size"},
      {"vornhdpackimgextractsize", sizes[3], sizeof sizes[3], "Fail to get vornhdpack size"},
  };
  if (!ReadFields(path, fields, std::size(fields), "Fail to read new product version", false)) {
    *err = UPDT_ERR_PATCH_VERSION;
    return -1;
  }
  CopyField(patch->unique, sizeof patch->unique, unique);
  CopyField(patch->productversion, sizeof patch->productversion, product);
  patch->major = ToInt(major);
  patch->minor = ToInt(minor);
  patch->buildphase = ToInt(phase);
  patch->buildnumber = ToInt(build);
  patch->version = patch->major * 100 + patch->minor % 100;
  patch->extractsize = std::strtoll(sizes[0], nullptr, 10);
  patch->packageextractsize = std::strtoll(sizes[1], nullptr, 10);
  patch->indexdbextractsize = std::strtoll(sizes[2], nullptr, 10);
  patch->vornhdpackimgextractsize = std::strtoll(sizes[3], nullptr, 10);
  if (patch->buildnumber == 0 || patch->version <= 99) {
    UPDT_LOG(kSrc, "bad buildnumber or version of patch in [%s]: %s, %s, %s", dir, build, major,
             minor);
    *err = UPDT_ERR_PATCH_VERSION;
    return -1;
  }
  return 0;
}

namespace {

const char* UpgradeFirstMessage(int version, int build) {
  if (version <= 200) return "Please upgrade to VXM 2.1 first.";
  if (version <= 402) return "Please upgrade to VXM 4.3 first.";
  if (version < 500) return "Please upgrade to VXM 5.0 first.";
  if (build <= 5564) return "Please upgrade to VXM 5.2-5565 first.";
  return "Please upgrade to VXM 6.0-7321 first.";
}

}  // namespace

int UPDTCheckVersion(const UPDTSysVersion* sys, const UPDTPatchVersion* patch, int allowSameA,
                     int allowSameB, int* err) {
  if (sys == nullptr || patch == nullptr || err == nullptr) {
    UPDT_LOG(kSrc, "bad parameters");
    return -1;
  }
  if (sys->major <= 1 || patch->major <= 1) {
    UPDT_LOG(kSrc, "orgMajorVersion=%d, patch version: %d", sys->major, patch->major);
    *err = UPDT_ERR_MAJOR;
    return -1;
  }
  if (allowSameA == 0 && sys->buildnumber <= 7320) {
    UPDT_LOG(kSrc, "orgVXMVersion=%d", sys->version);
    UPDTSetExtraMsg(kSrc, UpgradeFirstMessage(sys->version, sys->buildnumber));
    *err = UPDT_ERR_UPGRADE_PATH;
    return -1;
  }
  bool ok = (allowSameA || allowSameB) ? patch->buildnumber >= sys->buildnumber
                                       : patch->buildnumber > sys->buildnumber;
  UPDT_LOG(kSrc, "orgBuildNumber = %d, newBuildNumber=%d", sys->buildnumber, patch->buildnumber);
  if (!ok) {
    *err = UPDT_ERR_OLD_BUILD;
    return -1;
  }
  char line[256];
  if (sys->productversion[0] != '\0') {
    std::snprintf(line, sizeof line, "Upgrade from version %s.%d to version %s.%d",
                  sys->productversion, sys->buildnumber, patch->productversion, patch->buildnumber);
  } else {
    std::snprintf(line, sizeof line, "Upgrade from version %d.%d.%d.%d to version %s.%d",
                  sys->major, sys->minor, sys->buildphase, sys->buildnumber, patch->productversion,
                  patch->buildnumber);
  }
  UPDTLogWrite(line);
  return 0;
}

int UPDTSmallUpdateUniqueCheck(const char* patchDir) {
  UPDTSysVersion sys;
  int err = 0;
  bool ok = false;
  if (patchDir != nullptr && UPDTSysVersionGet("/", &sys, &err) == 0) {
    std::string path = JoinPath(patchDir, "VERSION");
    char unique[129];
    if (path.size() >= 4096 || !IsVersionFile(path)) {
      UPDT_LOG(kSrc, "the file [%s] is not exist", path.c_str());
    } else if (!ReadValue(path, "unique", unique, sizeof unique)) {
      UPDT_LOG(kSrc, "Fail to Read Patch Unique");
    } else if (::strncasecmp(sys.unique, unique, 128) != 0) {
      UPDT_LOG(kSrc, "Org Unique = [%s], New Unique=[%s]", sys.unique, unique);
    } else {
      ok = true;
    }
  }
  if (!ok) {
    UPDT_LOG(kSrcUpdater, "fail to analyze smallupdate Unique");
    return -1;
  }
  return 0;
}

namespace {

// A component's rank: its number, or the weight of a pre-release word.
long ComponentValue(const char* s, size_t len) {
  long n = std::strtol(s, nullptr, 10);
  if (n != 0) return n;
  std::string word(s, len);
  if (::strcasecmp(word.c_str(), "alpha") == 0) return -30;
  if (::strcasecmp(word.c_str(), "beta") == 0) return -20;
  if (::strcasecmp(word.c_str(), "rc") == 0) return -10;
  return 0;
}

}  // namespace

int UPDTParseVersionTag(const char* a, const char* b) {
  if (a == nullptr || b == nullptr) return 0;
  if (*a == '\0') return *b == '\0' ? 0 : -1;
  if (*b == '\0') return 1;
  char bufA[32], bufB[32];
  std::snprintf(bufA, sizeof bufA, "%s", a);
  std::snprintf(bufB, sizeof bufB, "%s", b);
  const char* pa = bufA;
  const char* pb = bufB;
  while (true) {
    const char* da = std::strchr(pa, '.');
    const char* db = std::strchr(pb, '.');
    long va = ComponentValue(pa, da ? static_cast<size_t>(da - pa) : std::strlen(pa));
    long vb = ComponentValue(pb, db ? static_cast<size_t>(db - pb) : std::strlen(pb));
    if (va != vb) return va > vb ? 1 : -1;
    if (da == nullptr || da[1] == '\0') return (db == nullptr || db[1] == '\0') ? 0 : -1;
    if (db == nullptr) return 1;
    pa = da + 1;
    pb = db + 1;
  }
}
