// The per-disk attribute files that the platform's storage tool keeps.
#include <cstdio>
#include <cstring>
#include <string>

#include "hw/disk/disk_internal.h"
#include "platform/io.h"
#include "platform/sys.h"
#include "vlibc/errstate.h"
#include "vlibc/file.h"

namespace {

constexpr const char* kSrc = "disk/disk_get_cache_file";
constexpr const char* kSrcAttr = "disk/disk_get_attr_str_from_cache";
constexpr const char* kCacheDir = "/run/vornstorage/disks";

// The attribute file opened, or null with the error state set.
vxm::UniqueFile OpenAttribute(const char* path, const char* attr) {
  const std::string file = std::string(kCacheDir) + "/" + vxm::hw::DevScanName(path) + "/" + attr;
  if (VLIBCFileIsFile(file.c_str()) != 1) {
    VLIBCErrSet(VLIBC_ERR_NO_FILE, kSrc);
    return nullptr;
  }
  vxm::UniqueFile f(vxm::sys::fopen(file.c_str(), "re"));
  if (!f) VLIBCErrSet(VLIBC_ERR_OPEN, kSrc);
  return f;
}

template <typename T>
int ScanAttribute(const char* path, const char* attr, const char* fmt, T* out) {
  if (!path || !attr || !out) {
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, kSrc);
    return -1;
  }
  vxm::UniqueFile f = OpenAttribute(path, attr);
  if (!f) return -1;
  T value;
  if (std::fscanf(f.get(), fmt, &value) != 1) {
    VLIBCErrSet(VLIBC_ERR_READ, kSrc);
    return -1;
  }
  *out = value;
  return 0;
}

}  // namespace

int VORNDiskCacheFileRead(const char* szDevPath, const char* szAttr, int* pValue) {
  return ScanAttribute(szDevPath, szAttr, "%d", pValue);
}

int VORNDiskCacheFileReadInt64(const char* szDevPath, const char* szAttr, long long* pValue) {
  return ScanAttribute(szDevPath, szAttr, "%lld", pValue);
}

int VORNDiskCacheFileGet(const char* szDevPath, const char* szAttr, char* szBuf, int cbBuf) {
  if (!szDevPath || !szAttr || !szBuf || cbBuf <= 0) {
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, kSrc);
    return -1;
  }
  vxm::UniqueFile f = OpenAttribute(szDevPath, szAttr);
  if (!f) return -1;
  char text[256];
  const size_t n = std::fread(text, 1, sizeof text - 1, f.get());
  if (std::ferror(f.get())) {
    VLIBCErrSet(VLIBC_ERR_READ, kSrc);
    return -1;
  }
  text[n] = '\0';
  // Never more than the caller's buffer holds.
  std::snprintf(szBuf, static_cast<size_t>(cbBuf), "%s", text);
  return 0;
}

int VORNDiskGetAttrStrFromCache(const char* szDevPath, int kind, char* szBuf, int cbBuf) {
  if (!szDevPath || !szBuf || cbBuf <= 0) {
    VXM_LOG_SRC(LOG_ERR, kSrcAttr, "Invalid input argument");
    return -1;
  }
  std::memset(szBuf, 0, static_cast<size_t>(cbBuf));
  const std::string name = vxm::hw::DevScanName(szDevPath);
  if (name.empty()) {
    VXM_LOG_SRC(LOG_ERR, kSrcAttr, "Failed ot parse device name from %s", szDevPath);
    return -1;
  }
  static const char* const kAttrs[] = {"model", "serial", "is_bundle_ssd", "type"};
  if (kind < VORN_CACHE_MODEL || kind > VORN_CACHE_TYPE) {
    VXM_LOG_SRC(LOG_ERR, kSrcAttr, "Unknown cache file type: %d", kind);
    return -1;
  }
  const char* attr = kAttrs[kind];
  const std::string file = std::string(kCacheDir) + "/" + name + "/" + attr;
  if (VLIBCFileIsFile(file.c_str()) != 1) return 1;
  vxm::UniqueFile f(vxm::sys::fopen(file.c_str(), "re"));
  if (!f) {
    VXM_LOG_SRC(LOG_ERR, kSrcAttr, "Failed to open %s: %m", attr);
    return -1;
  }
  const size_t n = std::fread(szBuf, 1, static_cast<size_t>(cbBuf) - 1, f.get());
  szBuf[n] = '\0';
  if (std::ferror(f.get())) {
    VXM_LOG_SRC(LOG_ERR, kSrcAttr, "fread failed on %s", attr);
    return -1;
  }
  return 0;
}
