#include <cstring>
#include <string>

#include "core/child_stream.h"
#include "platform/log.h"
#include "platform/root.h"
#include "vlibc/cksum.h"
#include "vlibc/proc.h"
#include "vlibc/str.h"

namespace {
constexpr size_t kWord = 16;

// Copies the next word; false when there is none or it does not fit.
bool NextWord(char** cursor, char* out) {
  char* w = VLIBCStrSepNonEmpty(cursor, " \t\n");
  if (!w || std::strlen(w) >= kWord) return false;
  std::memcpy(out, w, std::strlen(w) + 1);
  return true;
}
}  // namespace

int UPDTFileCksumGet(const char* path, char* crc, char* size) {
  if (!path || !crc || !size) return -1;
  const std::string arg = vxm::ChildArg(path);
  vlibc::ChildStream out(
      VLIBCPopen("/usr/bin/cksum", "r", arg.c_str(), static_cast<const char*>(nullptr)));
  if (!out) {
    VXM_LOG_AT(vxm::log::kSrcUtil, "Fail to get checksum of %s\n", path);
    return -1;
  }
  char line[256] = "";
  char* cursor = VLIBCProcFgets(line, sizeof line, out.get()) ? line : nullptr;
  // Without both words the caller would compare against nothing.
  if (!cursor || !NextWord(&cursor, crc)) {
    VXM_LOG_AT(vxm::log::kSrcUtil, "Fail to get checksum, err=%m");
    return -1;
  }
  if (!NextWord(&cursor, size)) {
    VXM_LOG_AT(vxm::log::kSrcUtil, "Fail to get file size, err=%m");
    return -1;
  }
  return 0;
}
