#include <cstring>

#include "core/conf_internal.h"
#include "vlibc/conf.h"
#include "vlibc/file.h"

int VLIBCIsAliVXM(void) {
  return vlibc::conf::Once(vlibc::conf::kAliVxm, []() -> int {
    char value[16];
    return VLIBCFileGetKeyValue(VLIBC_DEFAULTS_CONF, "ali_vxm", value, sizeof value, 0) > 0 &&
           std::strcmp(value, "yes") == 0;
  });
}
