#include <string_view>

#include "core/file_kv.h"
#include "vlibc/errstate.h"
#include "vlibc/file.h"

namespace {
constexpr char kSrc[] = "file_set_key_value";
}  // namespace

int VLIBCFileSetKeyValue(const char* path, const char* key, const char* value, const char* format) {
  if (!path || !key || !value || vlibc::kv::HasLineEnd(key) || vlibc::kv::HasLineEnd(value)) {
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, kSrc);
    return -1;
  }
  if (!VLIBCFileCheckFormat(format)) return -1;
  vlibc::kv::Rewrite file(path);
  const int exists = file.OpenOld();
  if (exists < 0 || !file.Create()) return -1;
  bool replaced = false;
  if (exists) {
    vlibc::kv::LineReader lines(file.old());
    int rc;
    while ((rc = lines.Next()) > 0) {
      std::string_view line = lines.view();
      if (!VLIBCFileLineKeyMatch(lines.data(), key)) {
        if (!file.Write(line)) return -1;
        continue;
      }
      // Later lines of the same key are dropped.
      if (replaced) continue;
      replaced = true;
      // The key text as the file has it, blanks included.
      if (!file.Write(vlibc::kv::FormatLine(format, line.substr(0, line.find('=')), value)))
        return -1;
    }
    if (rc < 0) {
      VLIBCErrSet(VLIBC_ERR_WRITE, kSrc);
      return -1;
    }
  }
  if (!replaced) {
    // The pair starts on a line of its own.
    if (!file.atLineStart() && !file.Write("\n")) return -1;
    if (!file.Write(vlibc::kv::FormatLine(format, key, value))) return -1;
  }
  return file.Commit() ? 1 : -1;
}
