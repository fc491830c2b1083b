#include <cstring>

#include "core/conf_internal.h"
#include "vlibc/conf.h"
#include "vlibc/file.h"

// Case-sensitive, unlike the other yes/no settings.
int VLIBCSupportUart2(void) {
  return vlibc::conf::Once(vlibc::conf::kUart2, []() -> int {
    char value[512];
    return VLIBCFileGetKeyValue(VLIBC_DEFAULTS_CONF, "supportuart2", value, sizeof value, 0) > 0 &&
           std::strcmp(value, "yes") == 0;
  });
}
