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
  vlibc::kv::UniqueFile fp = vlibc::kv::OpenForRead(path);
  if (!fp) return -1;
  vlibc::kv::LineReader lines(fp.get());
  int rc;
  while ((rc = lines.Next()) > 0) {
    int length = static_cast<int>(lines.size());
    if (VLIBCFileMatchSection(lines.data(), length, section) == 1) break;
  }
  vlibc::kv::PairStore pairs;
  // Comment lines are not special inside a section.
  while (rc > 0 && (rc = lines.Next()) > 0 && lines.data()[0] != '[') {
    if (pairs.Store(lines.data(), pHash) < 0) return -1;
  }
  if (rc < 0) {
    vlibc::kv::SetReadError();
    return -1;
  }
  return (*pHash)->count;
}
