// Overrides of a disk's SMART state for testing, keyed by its serial.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "hw/disk/disk_internal.h"
#include "vlibc/conf.h"
#include "vlibc/errstate.h"
#include "vlibc/file.h"
#include "vlibc/szhash.h"

namespace {

constexpr const char* kSrc = "disk/disk_status_debug_get";
constexpr const char* kDebugFile = "/tmp/.disk_status_debug";

struct InfoFree {
  void operator()(VORNDiskSmartInfo* p) const { VORNDiskSmartInfoListFree(p); }
};

bool BadArg() {
  VLIBCErrSet(VLIBC_ERR_BAD_PARAM, kSrc);
  return false;
}

}  // namespace

namespace vxm::hw {

int StatusDebugLookup(const char* serial, const char* key, char* value) {
  vlibc::SzHash section(1024);
  if (!section) {
    VLIBCErrSet(VLIBC_ERR_OUT_OF_MEMORY, kSrc);
    return -1;
  }
  const int rc = VLIBCFileGetSection(kDebugFile, serial, section.addr());
  if (rc < 0) return -1;
  if (rc == 0) return 0;
  const char* found = section[key];
  if (!found) return 0;
  std::snprintf(value, 128, "%s", found);
  return 1;
}

int StatusDebugSmartTest(const char* text, int* code) {
  static const struct {
    const char* word;
    int code;
  } kWords[] = {{"completed", VORN_SMART_TEST_COMPLETED},
                {"aborted", VORN_SMART_TEST_ABORTED},
                {"interrupted", VORN_SMART_TEST_INTERRUPTED},
                {"damage", VORN_SMART_TEST_DAMAGE},
                {"none", VORN_SMART_TEST_NONE}};
  for (const auto& w : kWords)
    if (std::strcmp(text, w.word) == 0) {
      *code = w.code;
      return 1;
    }
  *code = 0;
  return 0;
}

int StatusDebugInt(const char* text, int* value) {
  errno = 0;
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  // long is wider than the field; a text without digits is no number.
  if (errno == EINVAL || errno == ERANGE || end == text || v < INT_MIN || v > INT_MAX) return 0;
  *value = static_cast<int>(v);
  return 1;
}

int StatusDebugSmartInfo(const char* text, VORNDiskSmartInfo** list) {
  std::unique_ptr<VORNDiskSmartInfo, InfoFree> head;
  VORNDiskSmartInfo* tail = nullptr;
  const bool built = vxm::hw::ForEachPart(text, ';', [&](std::string_view part) {
    const std::string item(part);
    auto* node = static_cast<VORNDiskSmartInfo*>(std::calloc(1, sizeof(VORNDiskSmartInfo)));
    if (!node) return false;
    if (tail)
      tail->next = node;
    else
      head.reset(node);
    tail = node;
    char t[4][32] = {};
    std::sscanf(item.c_str(), "#%31[^,], %31[^,], %31[^,], %31[^,]", t[0], t[1], t[2], t[3]);
    node->text1 = ::strdup(t[0]);
    node->text2 = ::strdup(t[1]);
    node->text3 = ::strdup(t[2]);
    node->text5 = ::strdup(t[3]);
    return node->text1 && node->text2 && node->text3 && node->text5;
  });
  if (!built) {
    VLIBCErrSet(VLIBC_ERR_OUT_OF_MEMORY, kSrc);
    return -1;
  }
  *list = head.release();
  return 1;
}

}  // namespace vxm::hw

int VORNDiskStatusDebugGet(const char* szDevPath, const char* szKey, char* szValue) {
  if (!szDevPath || !szKey || !szValue) {
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, kSrc);
    return -1;
  }
  if (VLIBCSupportDiskStatusDebug() != 1) return 0;
  char firm[32], serial[32];
  if (SmartFirmAndSerialRead(szDevPath, firm, sizeof firm, serial, sizeof serial) != 0) {
    VLIBCErrSet(VLIBC_ERR_CHILD, kSrc);
    return -1;
  }
  return vxm::hw::StatusDebugLookup(serial, szKey, szValue);
}

namespace {

// The base query for a key, then a conversion of what it found.
template <typename Convert>
int Typed(const char* path, const char* key, Convert convert) {
  char value[128];
  const int rc = VORNDiskStatusDebugGet(path, key, value);
  if (rc != 1) return rc;
  return convert(value);
}

int IntKey(const char* path, const char* key, int* out) {
  if (!path || !out) return BadArg() ? 0 : -1;
  return Typed(path, key, [&](const char* v) { return vxm::hw::StatusDebugInt(v, out); });
}

}  // namespace

int VORNDiskStatusDebugSmartInfoGet(const char* szDevPath, VORNDiskSmartInfo** ppList) {
  if (!szDevPath || !ppList) return BadArg() ? 0 : -1;
  return Typed(szDevPath, "smart_info",
               [&](const char* v) { return vxm::hw::StatusDebugSmartInfo(v, ppList); });
}

int VORNDiskStatusDebugSmartTestGet(const char* szDevPath, int* pCode) {
  if (!szDevPath || !pCode) return BadArg() ? 0 : -1;
  return Typed(szDevPath, "smart_test",
               [&](const char* v) { return vxm::hw::StatusDebugSmartTest(v, pCode); });
}

int VORNDiskStatusDebugAdvCodeGet(const char* szDevPath, char* szBuf, int cbBuf) {
  if (!szDevPath || !szBuf || cbBuf <= 0) return BadArg() ? 0 : -1;
  return Typed(szDevPath, "adv_code", [&](const char* v) {
    std::snprintf(szBuf, static_cast<size_t>(cbBuf), "%s", v);
    return 1;
  });
}

int VORNDiskStatusDebugUncGet(const char* szDevPath, int* pValue) {
  return IntKey(szDevPath, "unc", pValue);
}

int VORNDiskStatusDebugLifeGet(const char* szDevPath, int* pValue) {
  return IntKey(szDevPath, "life", pValue);
}

int VORNDiskStatusDebugTempGet(const char* szDevPath, int* pValue) {
  return IntKey(szDevPath, "temp", pValue);
}
