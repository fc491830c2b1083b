#include <sys/wait.h>
#include <unistd.h>

#include <new>
#include <string>

#include "core/proc_internal.h"
#include "platform/root.h"
#include "vlibc/errstate.h"
#include "vlibc/proc.h"

int VLIBCExecv(const char* path, char* const argv[], int wait) {
  constexpr const char* kSrc = "proc_execv";
  if (!path || !argv) {
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, kSrc);
    return -1;
  }
  std::string host;
  try {
    host = vxm::HostPath(path);
  } catch (const std::bad_alloc&) {
    VLIBCErrSet(VLIBC_ERR_OUT_OF_MEMORY, kSrc);
    return -1;
  }
  vlibc::proc::ChildWaitGuard guard;
  pid_t pid = VLIBCProcForkEx(wait ? 0 : VLIBC_FORK_DETACH);
  if (pid < 0) return -1;
  if (pid == 0) {
    vlibc::proc::NullStdio(0x7);
    ::execv(host.c_str(), argv);
    ::_exit(255);
  }
  if (!wait) return 0;
  int status = 0;
  if (vlibc::proc::WaitPid(pid, &status) < 0 || WIFSIGNALED(status)) {
    VLIBCErrSet(VLIBC_ERR_CHILD, kSrc);
    return -1;
  }
  return WEXITSTATUS(status);
}
