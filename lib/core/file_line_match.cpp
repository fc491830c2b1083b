#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "vlibc/errstate.h"
#include "vlibc/file.h"
#include "vlibc/str.h"

namespace {

constexpr const char* kSrc = "file_line_match";

// Upper-cased copy; false when the conversion fails.
bool Upper(const char* s, std::string* out) {
  int n = VLIBCUnicodeUTF8StrUpper(s, nullptr, 0);
  if (n < 0) return false;
  std::string buf;
  try {
    buf.assign(static_cast<size_t>(n) + 1, '\0');
  } catch (const std::bad_alloc&) {
    VLIBCErrSet(VLIBC_ERR_OUT_OF_MEMORY, kSrc);
    return false;
  }
  if (VLIBCUnicodeUTF8StrUpper(s, buf.data(), n + 1) != n) return false;
  buf.resize(static_cast<size_t>(n));
  *out = std::move(buf);
  return true;
}

}  // namespace

int VLIBCFileLineMatch(const char* line, const char* pattern, int flags) {
  if (!line || !pattern || flags < 0) {
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, kSrc);
    return 0;
  }
  if (line[0] == '#' || line[0] == ';') return 0;
  std::string_view l = line, p = pattern;
  std::string upperLine, upperPattern;
  if (flags & VLIBC_MATCH_UPPER) {
    if (!Upper(line, &upperLine) || !Upper(pattern, &upperPattern)) return 0;
    l = upperLine;
    p = upperPattern;
  }
  if (flags & VLIBC_MATCH_PREFIX) return l.compare(0, p.size(), p) == 0 ? 1 : 0;
  if (flags & VLIBC_MATCH_SUFFIX) {
    size_t end = l.rfind('\n');
    if (end == std::string_view::npos) end = l.size();
    return end >= p.size() && l.compare(end - p.size(), p.size(), p) == 0 ? 1 : 0;
  }
  return l.find(p) != std::string_view::npos ? 1 : 0;
}
