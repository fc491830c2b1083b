#include "core/conf_internal.h"
#include "vlibc/conf.h"

// No process cache: a marker that another program creates or removes is
// seen at once.
int VLIBCSystemDRRunning(void) {
  return vlibc::conf::Marked("/tmp/.systemdr.running", "/tmp/.systemdr.not.running",
                             VLIBC_LIVE_CONF, "runsystemdr", "conf_systemdr_running");
}
