/*
 * Joins a list's strings with a separator into the caller's buffer and returns the length without
 * the NUL, or -1.
 */
#include <syslog.h>

#include <cstring>

#include "core/list_internal.h"
#include "platform/log.h"
#include "vlibc/errstate.h"

int VLIBCSzListDump2Str(const VLIBSzList* list, const char* sep, char* buf, int size) {
  if (!list || !sep || !buf || size <= 0) {
    VXM_LOG_AT(__FILE_NAME__, "Parameter error");
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, "list_dump2str");
    return -1;
  }
  buf[0] = '\0';
  size_t length = 0;
  // The joined text with its NUL must stay below the buffer size.
  auto append = [&](const char* piece) {
    const size_t n = std::strlen(piece);
    // A size of 6 takes "a,b,c" but no sixth character.
    if (length + n >= static_cast<size_t>(size)) {
      VLIBCErrSet(VLIBC_ERR_JOIN_TOO_LONG, "list_dump2str");
      return false;
    }
    // Copying the NUL with each piece keeps the buffer terminated, even when a later piece does
    // not fit.
    std::memcpy(buf + length, piece, n + 1);
    length += n;
    return true;
  };
  for (int i = 0; i < list->count; ++i) {
    if (i > 0 && !append(sep)) return -1;
    if (!append(VLIBISzListStr(list, list->items[i]))) return -1;
  }
  return static_cast<int>(length);
}
