#include "core/conf_internal.h"
#include "vlibc/conf.h"

// Cached in the process and, through the markers, for later processes.
int VLIBCSupportDualHead(void) {
  return vlibc::conf::Once(vlibc::conf::kDualHead, [] {
    return vlibc::conf::Marked("/tmp/.dualhead", "/tmp/.not.dualhead", VLIBC_DEFAULTS_CONF,
                               "support_dual_head", "conf_support_dual_head");
  });
}
