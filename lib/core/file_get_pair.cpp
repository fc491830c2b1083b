#include "core/file_kv.h"
#include "vlibc/errstate.h"
#include "vlibc/file.h"

namespace {
constexpr char kSrc[] = "file_get_pair";
}  // namespace

int VLIBCFileGetPair(const char* path, VLIBSzHash** pHash) {
  if (!path || !pHash || !*pHash) {
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, kSrc);
    return -1;
  }
  vlibc::kv::PairStore pairs;
  int rc = vlibc::kv::ForEachLine(path, [&](vlibc::kv::LineReader& lines) {
    if (vlibc::kv::IsComment(lines.view())) return 1;
    return pairs.Store(lines.data(), pHash) < 0 ? -1 : 1;
  });
  return rc < 0 ? -1 : (*pHash)->count;
}
