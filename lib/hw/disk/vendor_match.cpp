// Matching a disk's vendor against a rule's pattern.
#include <regex.h>

#include <string>

#include "hw/disk/disk_internal.h"

namespace {
constexpr const char* kSrc = "disk/disk_config_disk_action_get";
}  // namespace

int VORNDiskRegexMatch(const char* szText, const char* szPattern, int cflags, int eflags,
                       int whole) {
  if (!szText || !szPattern) return 0;
  regex_t re;
  if (regcomp(&re, szPattern, cflags) != 0) return 0;
  regmatch_t m[1];
  int rc = regexec(&re, szText, 1, m, eflags);
  regfree(&re);
  if (rc != 0) return 0;
  if (whole && (m[0].rm_so != 0 || static_cast<size_t>(m[0].rm_eo) != std::string(szText).size()))
    return 0;
  return 1;
}

int VORNDiskVendorMatch(const char* szDiskPath, const char* szPattern) {
  if (!szDiskPath || !szPattern) {
    HW_LOG(LOG_ERR, kSrc, "Invalid arguments");
    return 0;
  }
  if (!*szPattern) return 1;
  char vendor[32];
  if (VORNDiskVendorGet(szDiskPath, vendor, sizeof vendor) != 0) {
    HW_LOG(LOG_ERR, kSrc, "Fail to get disk vendor name of %s", szDiskPath);
    return 0;
  }
  return VORNDiskRegexMatch(vendor, szPattern, REG_EXTENDED, REG_NOTEOL, 0);
}
