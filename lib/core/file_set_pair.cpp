#include "core/file_kv.h"
#include "vlibc/errstate.h"
#include "vlibc/file.h"

namespace {
constexpr char kSrc[] = "file_set_pair";
}  // namespace

// The whole file is replaced by the hash's pairs; the old content is only
// looked at to keep its owner and mode.
int VLIBCFileSetPair(const char* path, const VLIBSzHash* hash, const char* format) {
  if (!path || !hash || vlibc::kv::HasLineEnd(hash)) {
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, kSrc);
    return -1;
  }
  if (!VLIBCFileCheckFormat(format)) return -1;
  vlibc::kv::Rewrite file(path);
  if (file.OpenOld() < 0 || !file.Create()) return -1;
  if (VLIBCSzHashToFile(file.out(), nullptr, hash, format) != 0) return -1;
  return file.Commit() ? 0 : -1;
}
