#include <strings.h>
#include <syslog.h>

#include "platform/log.h"
#include "vlibc/errstate.h"
#include "vlibc/file.h"

namespace {
constexpr char kSrc[] = "file_check_key_value";
}  // namespace

int VLIBCFileCheckKeyValue(const char* path, const char* key, const char* expected, int def) {
  char value[512];
  int rc = VLIBCFileGetKeyValue(path, key, value, sizeof value, 0);
  if (rc < 0) {
    VXM_LOG_SRC(LOG_DEBUG, kSrc, "VLIBCFileGetKeyValue(%s) failed " VLIBC_ERR_FMT,
                key ? key : "(null)", VLIBC_ERR_ARGS);
    return 0;
  }
  if (rc == 0) return def;
  if (!expected) return 0;
  return ::strcasecmp(value, expected) == 0 ? 1 : 0;
}
