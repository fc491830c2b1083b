#include <syslog.h>

#include <string>

#include "core/file_kv.h"
#include "platform/log.h"
#include "vlibc/errstate.h"
#include "vlibc/file.h"
#include "vlibc/str.h"

namespace {
constexpr char kSrc[] = "file_get_keys";
}  // namespace

int VLIBCFileGetKeys(const char* path, const VLIBSzList* keys, VLIBSzHash** pHash,
                     const char* sep) {
  if (!path || !pHash || !*pHash || !sep) {
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, kSrc);
    return -1;
  }
  // The working copy loses each key once it is found, so the first
  // occurrence wins and reading stops when all are found.
  vlibc::SzList wanted;
  if (!wanted) return -1;
  const bool all = !keys || keys->count == 0;
  if (!all && !VLIBCSzListOr(wanted.addr(), keys, 0)) {
    VXM_LOG_AT(kSrc, "VLIBCSzListOr() failed!! vornerr=[0x%04X]", VLIBCErrGet());
    return -1;
  }
  int rc = vlibc::kv::ForEachLine(path, [&](vlibc::kv::LineReader& lines) {
    if (vlibc::kv::IsComment(lines.view())) return 1;
    std::string line(lines.body());
    char* cursor = line.data();
    const char* rawKey = VLIBCStrSepNonEmpty(&cursor, sep);
    if (!rawKey || !cursor || !*cursor) return 1;
    std::string key = vlibc::kv::Trim(rawKey);
    if (key.empty()) return 1;
    int index = -1;
    if (!all && (index = VLIBCSzListFind(wanted.get(), key.c_str())) < 0) return 1;
    if (VLIBCSzHashSetValue(pHash, key.c_str(), vlibc::kv::Trim(cursor).c_str()) < 0) return -1;
    if (all) return 1;
    VLIBCSzListRemove(wanted.get(), index);
    return wanted.count() > 0 ? 1 : 0;
  });
  return rc < 0 ? -1 : (*pHash)->count;
}
