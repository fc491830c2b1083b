/*
 * Updates a key/value file in one pass over its old lines, writing the result through a Rewrite
 * that Commit puts in place. Keys of the remove-hash are dropped, keys of the set-hash get their
 * new value, and what is then left in the set-hash is appended. Both hashes serve as working
 * state: a handled key is taken out, so a full run leaves the set-hash empty and a failed one may
 * have shrunk either. The result is the number of lines dropped, replaced or added, or -1.
 */
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include "core/file_kv.h"
#include "platform/log.h"
#include "vlibc/errstate.h"
#include "vlibc/file.h"
#include "vlibc/str.h"

namespace {
constexpr char kSrc[] = "file_set_keys";

// Copies one line of the old file: a key of the remove-hash drops it, a
// key of the set-hash replaces it (once: the key leaves the hash), any
// other line is kept. Counts what it changed; false on failure.
bool MoveLine(std::string_view line, VLIBSzHash* set, VLIBSzHash* remove, const char* format,
              vlibc::kv::Rewrite& file, int& count) {
  // The key is read from a trimmed copy, while a kept line is written from the original, so its
  // blanks survive.
  std::string trimmed(line);
  trimmed.resize(static_cast<size_t>(VLIBCStrTrim(trimmed.data(), nullptr, nullptr)));
  size_t eq = trimmed.find('=');
  std::string key = eq == std::string::npos ? "" : vlibc::kv::Trim(trimmed.substr(0, eq));
  if (trimmed.empty() || vlibc::kv::IsComment(trimmed) || key.empty()) return file.Write(line);
  // Removal is tested first. For a key in both hashes the first old line is dropped; the key stays
  // in the set-hash, so a later line of it is replaced, or the pair is appended at the end.
  if (remove && VLIBCSzHashGet(remove, key.c_str())) {
    if (!VLIBCSzHashRemoveKey(remove, key.c_str())) {
      VXM_LOG_AT(kSrc, "VLIBCSzHashRemoveKey() szKey=%s", key.c_str());
      return false;
    }
    ++count;
    return true;
  }
  const char* value = VLIBCSzHashGet(set, key.c_str());
  if (!value) return file.Write(line);
  if (!file.Write(vlibc::kv::FormatLine(format, key, value))) return false;
  if (!VLIBCSzHashRemoveKey(set, key.c_str())) {
    VXM_LOG_AT(kSrc, "VLIBCSzHashRemoveKey() szKey=%s", key.c_str());
    return false;
  }
  ++count;
  return true;
}

}  // namespace

int VLIBCFileSetKeys(const char* path, VLIBSzHash** pSet, VLIBSzHash** pRemove,
                     const char* format) {
  if (!path || !pSet || !*pSet || vlibc::kv::HasLineEnd(*pSet)) {
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, kSrc);
    return -1;
  }
  if (!VLIBCFileCheckFormat(format)) return -1;
  VLIBSzHash* set = *pSet;
  VLIBSzHash* remove = pRemove ? *pRemove : nullptr;
  vlibc::kv::Rewrite file(path);
  const int exists = file.OpenOld();
  if (exists < 0) return -1;
  // A file that did not exist has no owner or mode to keep.
  if (!exists) {
    file.NewFileMode(0644);
    file.NewFileOwner(::getuid(), ::getgid());
  }
  if (!file.Create()) return -1;
  int count = 0;
  if (exists) {
    vlibc::kv::LineReader lines(file.old());
    int rc;
    while ((rc = lines.Next()) > 0) {
      if (!MoveLine(lines.view(), set, remove, format, file, count)) {
        VXM_LOG_AT(kSrc, "VLIBILineKeyMoveHash2File() failed! szBuf=%s, szFormat=%s", lines.data(),
                   vlibc::kv::FormatOrDefault(format));
        return -1;
      }
    }
    if (rc < 0) {
      VLIBCErrSet(VLIBC_ERR_WRITE, kSrc);
      return -1;
    }
  }
  // The remaining keys are listed before the loop, since the loop takes each one out of the hash
  // as it goes.
  vlibc::SzList keys;
  if (!keys || VLIBCSzHashEnumKey(set, keys.addr()) < 0) {
    VXM_LOG_AT(kSrc, "VLIBCSzHashEnumKey() failed!");
    return -1;
  }
  // Keys the file did not hold go on lines of their own at the end.
  if (keys.count() > 0 && !file.atLineStart() && !file.Write("\n")) return -1;
  for (int i = 0; i < keys.count(); ++i) {
    const char* key = keys[i];
    if (!file.Write(vlibc::kv::FormatLine(format, key, VLIBCSzHashGet(set, key)))) return -1;
    VLIBCSzHashRemoveKey(set, key);
    ++count;
  }
  if (!file.Commit()) {
    if (VLIBCErrGet() == VLIBC_ERR_RENAME) {
      // %m prints errno, so the error saved from the rename is put back first.
      errno = file.renameErrno();
      VXM_LOG_AT(kSrc, "file set keys rename fail %d [%m]", errno);
    }
    return -1;
  }
  return count;
}
