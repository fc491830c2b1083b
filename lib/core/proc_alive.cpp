#include <signal.h>

#include <cerrno>

#include "vlibc/proc.h"

int VLIBCProcAlive(pid_t pid) {
  // kill() would read 0 and negative numbers as process groups.
  if (pid <= 0) return 0;
  return ::kill(pid, 0) == 0 || errno == EPERM ? 1 : 0;
}
