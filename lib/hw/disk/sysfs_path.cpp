/*
 * Resolves, globs and cuts up path strings for the disk code. PhysicalGlob sends a pattern
 * containing ".." through PhysicalPath first, so that ".." is taken from the directory a link
 * leads to, and hands back the matches sorted. The name and word helpers look only at the text
 * they are given and touch no file.
 */
#include <glob.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "hw/disk/disk_internal.h"
#include "platform/io.h"
#include "platform/sys.h"
#include "vlibc/errstate.h"

namespace vxm::hw {

std::string PhysicalPath(std::string_view path) {
  std::string reached;
  const bool walked = ForEachPart(path, '/', [&](std::string_view part) {
    if (part == ".") return true;
    if (part == "..") {
      std::string real = vxm::sys::realpath(reached.empty() ? "/" : reached.c_str());
      if (real.empty()) return false;
      // For the root, realpath gives "/" and this leaves an empty string, so ".." at the top stays
      // there. With /a/b a link to /c/d, "/a/b/../e" becomes "/c/e".
      reached = real.substr(0, real.rfind('/'));
      return true;
    }
    reached += '/';
    reached += part;
    return true;
  });
  if (!walked) return "";
  return reached.empty() ? "/" : reached;
}

int PhysicalGlob(const std::string& pattern, std::vector<std::string>* matches) {
  matches->clear();
  std::string physical = pattern.find("..") == std::string::npos ? pattern : PhysicalPath(pattern);
  if (physical.empty()) return GLOB_NOMATCH;
  glob_t g{};
  int rc = vxm::sys::glob(physical.c_str(), 0, nullptr, &g);
  if (rc == 0)
    for (size_t k = 0; k < g.gl_pathc; ++k) matches->emplace_back(g.gl_pathv[k]);
  globfree(&g);
  std::sort(matches->begin(), matches->end());
  return rc;
}

std::string DevScanName(const char* path) {
  if (!path || std::strncmp(path, "/dev/", 5) != 0) return "";
  const char* p = path + 5;
  size_t n = 0;
  while (p[n] && !std::strchr(" \t\n\v\f\r", p[n])) ++n;
  return std::string(p, n);
}

std::string LastComponent(std::string_view path) {
  size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

bool ListHasWord(std::string_view list, std::string_view word) {
  // The walk stops at the first equal item and then answers false, hence the negation. An item
  // must match whole: "sd" is not found in "sda sdb".
  return !ForEachPart(list, ' ', [&](std::string_view item) { return item != word; });
}

void BadArgument(const char* src, int line, const char* condition) {
  VXM_LOG_SRC_LINE(LOG_ERR, src, line, "Invaild Argument (%s)=[%d]\n", condition, 0);
  VLIBCErrSetEx(VLIBC_ERR_BAD_PARAM, src, line);
}

}  // namespace vxm::hw
