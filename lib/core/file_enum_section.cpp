#include <string>

#include "core/file_kv.h"
#include "vlibc/errstate.h"
#include "vlibc/file.h"
#include "vlibc/str.h"

namespace {
constexpr char kSrc[] = "file_enum_section";
constexpr size_t kLineMax = 1024;
}  // namespace

int VLIBCFileEnumSection(const char* path, VLIBSzList** pList) {
  if (!path || !pList || !*pList) {
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, kSrc);
    return -1;
  }
  int rc = vlibc::kv::ForEachLine(path, [&](vlibc::kv::LineReader& lines) {
    if (!VLIBCFileIsSectionLine(lines.data(), static_cast<int>(lines.size()))) return 1;
    if (lines.size() >= kLineMax) return -1;
    std::string line(lines.view());
    line.resize(static_cast<size_t>(VLIBCStrTrim(line.data(), nullptr, nullptr)));
    size_t open = line.find('[');
    size_t close = line.rfind(']');
    return VLIBCSzListPush(pList, line.substr(open + 1, close - open - 1).c_str()) < 0 ? -1 : 1;
  });
  return rc < 0 ? -1 : (*pList)->count;
}
