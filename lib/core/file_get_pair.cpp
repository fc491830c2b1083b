#include "core/file_kv.h"
#include "vlibc/errstate.h"
#include "vlibc/file.h"
#include "vlibc/str.h"

namespace {
constexpr char kSrc[] = "file_get_pair";
}  // namespace

int VLIBCFileGetPair(const char* path, VLIBSzHash** pHash) {
  if (!path || !pHash || !*pHash) {
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, kSrc);
    return -1;
  }
  vlibc::kv::UniqueFile fp = vlibc::kv::OpenForRead(path);
  if (!fp) return -1;
  vlibc::kv::LineReader lines(fp.get());
  vlibc::kv::PairStore pairs;
  int rc;
  while ((rc = lines.Next()) > 0) {
    if (vlibc::kv::IsComment(lines.view())) continue;
    if (pairs.Store(lines.data(), pHash) < 0) return -1;
  }
  if (rc < 0) {
    vlibc::kv::SetReadError();
    return -1;
  }
  return (*pHash)->count;
}
