#include <syslog.h>
#include <unistd.h>

#include "core/proc_internal.h"
#include "platform/log.h"
#include "vlibc/proc.h"

pid_t VLIBCProcFork(void) {
  pid_t pid = ::fork();
  if (pid < 0) {
    VXM_LOG_AT("proc_fork", "fork error, errno=%m");
    return -1;
  }
  if (pid == 0) vlibc::proc::NullStdio(0x7);
  return pid;
}
