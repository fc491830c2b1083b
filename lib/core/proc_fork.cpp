#include <syslog.h>
#include <unistd.h>

#include "core/proc_internal.h"
#include "platform/log.h"
#include "vlibc/proc.h"

pid_t VLIBCProcFork(void) {
  pid_t pid = ::fork();
  if (pid < 0) {
    vxm::log::Syslog(LOG_ERR, "%s:%d fork error, errno=%m", "proc_fork", __LINE__);
    return -1;
  }
  if (pid == 0) vlibc::proc::NullStdio(0x7);
  return pid;
}
