#include <signal.h>

#include "vlibc/errstate.h"
#include "vlibc/proc.h"

int VLIBCProcSignalByPidFile(const char* pidFile, int sig) {
  constexpr const char* kSrc = "proc_signal_by_pid_file";
  if (!pidFile || sig < 0) {
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, kSrc);
    return -1;
  }
  int pid = VLIBCFileReadUInt(pidFile);
  if (pid <= 0) {
    VLIBCErrSet(VLIBC_ERR_OPEN, kSrc);
    return -1;
  }
  if (::kill(pid, sig) != 0) {
    VLIBCErrSet(VLIBC_ERR_SYSCALL, kSrc);
    return -1;
  }
  return 0;
}

int VLIBCProcIsAliveByPidFile(const char* pidFile) {
  return VLIBCProcSignalByPidFile(pidFile, 0) == 0 ? 1 : 0;
}
