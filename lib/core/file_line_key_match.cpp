#include <cstring>
#include <string_view>

#include "core/file_kv.h"
#include "vlibc/file.h"

int VLIBCFileLineKeyMatch(const char* line, const char* key) {
  if (!line || !key || vlibc::kv::IsComment(line)) return 0;
  const char* eq = std::strchr(line, '=');
  if (!eq) return 0;
  return vlibc::kv::Trim(std::string_view(line, static_cast<size_t>(eq - line))) == key ? 1 : 0;
}
