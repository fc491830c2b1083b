#include <sys/resource.h>
#include <sys/wait.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "core/proc_internal.h"
#include "platform/io.h"
#include "platform/log.h"
#include "platform/sys.h"
#include "vlibc/errstate.h"
#include "vlibc/lock.h"
#include "vlibc/proc.h"

namespace {

constexpr const char* kSrc = "proc_fork_ex";

void KeepPathOnly() {
  std::vector<std::pair<const char*, std::string>> kept;
  for (const char* name : vlibc::proc::kPathOnlyKept)
    if (const char* v = std::getenv(name)) kept.emplace_back(name, v);
  ::clearenv();
  for (const auto& [name, value] : kept) ::setenv(name, value.c_str(), 1);
}

}  // namespace

pid_t VLIBCProcForkEx(VLIBCForkFlags flags) {
  pid_t pid = ::fork();
  if (pid < 0) {
    VLIBCErrSet(VLIBC_ERR_FORK, kSrc);
    return -1;
  }
  if (pid > 0) {
    if (!(flags & VLIBC_FORK_DETACH)) return pid;
    // The intermediate child ends at once; its status says whether the
    // grandchild was started.
    int status = 0;
    if (vxm::io::WaitChild(pid, &status) < 0) return errno == ECHILD ? 1 : -1;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 1 : -1;
  }

  if (flags & VLIBC_FORK_PRIO0) ::setpriority(PRIO_PROCESS, 0, 0);
  if (flags & VLIBC_FORK_PATH_ONLY) KeepPathOnly();
  if (flags & (VLIBC_FORK_CLOSE_LOCKS | VLIBC_FORK_CLOSE_FDS)) VLIBCFileLockTableCloseAll();
  if (flags & VLIBC_FORK_NULL_STDIO) vlibc::proc::NullStdio(0x7);
  if (flags & VLIBC_FORK_CLOSE_FDS) vlibc::proc::CloseFrom(3);
  if (flags & VLIBC_FORK_DETACH) {
    pid_t grandchild = ::fork();
    if (grandchild < 0) {
      VXM_LOG_AT(kSrc, "Failed to fork(). errno=[%d/%m]", errno);
      ::_exit(255);
    }
    if (grandchild > 0) ::_exit(0);
    ::usleep(1);
  }
  if (flags & VLIBC_FORK_SETSID) ::setsid();
  if (flags & VLIBC_FORK_CHDIR_ROOT) vxm::sys::chdir("/");
  return 0;
}
