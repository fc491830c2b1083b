#include <cstring>
#include <string>

#include "core/file_kv.h"
#include "vlibc/errstate.h"
#include "vlibc/file.h"

namespace {
constexpr char kSrc[] = "file_get_key_value";
}  // namespace

int VLIBCFileGetKeyValue(const char* path, const char* key, char* value, int size, int flags) {
  if (!path || !key || flags < 0 || (!value && size != 0)) {
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, kSrc);
    return -1;
  }
  const bool last = flags & VLIBC_FILE_KV_LAST;
  std::string found;
  bool valued = false;
  int rc = vlibc::kv::ForEachLine(path, [&](vlibc::kv::LineReader& lines) {
    if (!VLIBCFileLineKeyMatch(lines.data(), key)) return 1;
    std::string_view line = lines.view();
    std::string v = vlibc::kv::Trim(line.substr(line.find('=') + 1));
    // In last-match mode a line without a value does not hide an earlier
    // valued one; in first-match mode the first matching line decides.
    if (!v.empty()) {
      found = std::move(v);
      valued = true;
    }
    return last ? 1 : 0;
  });
  if (rc < 0) return -1;
  if (!valued) {
    VLIBCErrSet(VLIBC_ERR_NOT_FOUND, kSrc);
    return 0;
  }
  const size_t need = found.size() + 1;
  if (value) {
    if (need > static_cast<size_t>(size < 0 ? 0 : size)) {
      VLIBCErrSet(VLIBC_ERR_BUFFER_SMALL, kSrc);
      return -1;
    }
    std::memcpy(value, found.c_str(), need);
  }
  return static_cast<int>(need);
}
