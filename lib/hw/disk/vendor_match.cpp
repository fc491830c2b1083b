// Matching a disk's vendor against a rule's pattern.
#include <regex.h>

#include <cstdlib>
#include <string>

#include "hw/disk/disk_internal.h"

namespace {
constexpr const char* kSrc = "disk/disk_config_disk_action_get";
// An extended pattern with one repetition right after another ("L++",
// "a*{2}"), a count above the 255 that POSIX promises, or counts that
// multiply past 65536 copies ("((a{99}){99}){99}"): the first has no
// defined meaning, and on all of them the C library's compiler, which
// copies the repeated part once per count, can take gigabytes for a short
// pattern. Such a pattern never matches.
bool Unbounded(const char* p) {
  bool afterRepeat = false;
  unsigned long copies = 1;
  for (; *p; ++p) {
    const char c = *p;
    if (c == '\\') {
      if (*++p == '\0') break;
      afterRepeat = false;
    } else if (c == '[') {
      // A bracket expression: "]" first is a member, not its end.
      ++p;
      if (*p == '^') ++p;
      if (*p == ']') ++p;
      while (*p && *p != ']') ++p;
      if (!*p) break;
      afterRepeat = false;
    } else if (c == '*' || c == '+' || c == '?' || c == '{') {
      if (afterRepeat) return true;
      if (c == '{') {
        unsigned long most = 1;
        for (; p[1] && *p != '}'; ++p) {
          if (*p >= '0' && *p <= '9') {
            char* end = nullptr;
            const unsigned long n = std::strtoul(p, &end, 10);
            if (n > 255) return true;
            if (n > most) most = n;
            p = end - 1;
          }
        }
        copies *= most;
        if (copies > (1ul << 16)) return true;
      }
      afterRepeat = true;
    } else {
      afterRepeat = false;
    }
  }
  return false;
}

}  // namespace

int VORNDiskRegexMatch(const char* szText, const char* szPattern, int cflags, int eflags,
                       int whole) {
  if (!szText || !szPattern) return 0;
  if ((cflags & REG_EXTENDED) && Unbounded(szPattern)) return 0;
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
    VXM_LOG_SRC(LOG_ERR, kSrc, "Invalid arguments");
    return 0;
  }
  if (!*szPattern) return 1;
  char vendor[32];
  if (VORNDiskVendorGet(szDiskPath, vendor, sizeof vendor) != 0) {
    VXM_LOG_SRC(LOG_ERR, kSrc, "Fail to get disk vendor name of %s", szDiskPath);
    return 0;
  }
  return VORNDiskRegexMatch(vendor, szPattern, REG_EXTENDED, REG_NOTEOL, 0);
}
