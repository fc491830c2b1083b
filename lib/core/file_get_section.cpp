#include "core/file_kv.h"
#include "vlibc/errstate.h"
#include "vlibc/file.h"

namespace {
constexpr char kSrc[] = "file_get_section";
}  // namespace

int VLIBCFileGetSection(const char* path, const char* section, VLIBSzHash** pHash) {
  if (!path || !section || !pHash || !*pHash) {
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, kSrc);
    return -1;
  }
  vlibc::kv::PairStore pairs;
  bool inside = false;
  int rc = vlibc::kv::ForEachLine(path, [&](vlibc::kv::LineReader& lines) {
    if (!inside) {
      inside = VLIBCFileMatchSection(lines.data(), static_cast<int>(lines.size()), section) == 1;
      return 1;
    }
    // Only the first occurrence is read. Comment lines are not special here.
    if (lines.data()[0] == '[') return 0;
    return pairs.Store(lines.data(), pHash) < 0 ? -1 : 1;
  });
  return rc < 0 ? -1 : (*pHash)->count;
}
