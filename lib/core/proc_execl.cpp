#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>

#include "core/proc_internal.h"
#include "vlibc/cred.h"
#include "vlibc/errstate.h"
#include "vlibc/proc.h"

namespace {

constexpr const char* kSrc = "proc_execl";

int Run(const char* path, VLIBCForkFlags flags, va_list ap) {
  if (!path) {
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, kSrc);
    return -1;
  }
  vlibc::proc::ExecVector vec(path, ap);
  if (!vec.ok()) {
    VLIBCErrSet(VLIBC_ERR_OUT_OF_MEMORY, kSrc);
    return -1;
  }
  vlibc::proc::ChildWaitGuard guard;
  pid_t pid = VLIBCProcForkEx(flags);
  if (pid < 0) {
    VLIBCErrSet(VLIBC_ERR_CHILD, kSrc);
    return -1;
  }
  if (pid == 0) {
    if (!(flags & VLIBC_FORK_AS_OWNER) || VLIBIResetCredentialsByExecutable(path, 1))
      ::execv(vec.host(), vec.argv());
    ::_exit(255);
  }
  // A detached child is not ours to wait for.
  if (flags & VLIBC_FORK_DETACH) return 0;
  int status = 0;
  if (vlibc::proc::WaitPid(pid, &status) < 0) {
    if (errno == ECHILD) return 0;
    VLIBCErrSet(VLIBC_ERR_CHILD, kSrc);
    return -1;
  }
  if (WIFSIGNALED(status)) {
    VLIBCErrSet(VLIBC_ERR_CHILD, kSrc);
    return -1;
  }
  return WEXITSTATUS(status);
}

}  // namespace

int VLIBCExecl(const char* path, VLIBCForkFlags flags, ...) {
  va_list ap;
  va_start(ap, flags);
  int rc = Run(path, flags, ap);
  va_end(ap);
  return rc;
}

int VLIBCExeclDetached(const char* path, ...) {
  va_list ap;
  va_start(ap, path);
  int rc = Run(path, VLIBC_FORK_TOOL, ap);
  va_end(ap);
  return rc;
}
