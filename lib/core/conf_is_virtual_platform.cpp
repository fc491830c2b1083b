#include <cstring>

#include "core/conf_internal.h"
#include "vlibc/conf.h"
#include "vlibc/file.h"

int VLIBCIsVirtualPlatform(void) {
  return vlibc::conf::Once(vlibc::conf::kVirtualPlatform, [] {
    char value[16];
    if (VLIBCFileGetKeyValue(VLIBC_DEFAULTS_CONF, "vornbios", value, sizeof value, 0) <= 0)
      return 0;
    for (const char* name : {"kvmx64", "nextkvmx64", "kvmcloud"})
      if (std::strcmp(value, name) == 0) return 1;
    return 0;
  });
}
