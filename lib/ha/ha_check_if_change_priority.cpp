// Whether this program is one of the storage pages whose priority the
// cluster library raises while it works.
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "ha/ha_internal.h"
#include "platform/io.h"
#include "platform/sys.h"

int HACheckIfChangePriority(void) {
  if (!HAIsRunning()) return 0;
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/cmdline", static_cast<int>(::getpid()));
  vxm::UniqueFile fp(vxm::sys::fopen(path, "re"));
  if (!fp) {
    HA_ERR("Failed to open %s", path);
    return 0;
  }
  char line[1024] = {};
  if (!std::fgets(line, sizeof line, fp.get())) {
    HA_ERR("Failed to get cmdline");
    return 0;
  }
  // The arguments are separated by zero bytes: the text is the program name.
  static constexpr const char* kPrefixes[] = {"vornscgi_VORN.Storage.CGI.",
                                              "vornscgi_VORN.Core.Storage."};
  for (const char* prefix : kPrefixes)
    if (std::strncmp(line, prefix, std::strlen(prefix)) == 0) return 1;
  return 0;
}
