#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <new>

#include "core/proc_internal.h"
#include "platform/root.h"
#include "platform/sys.h"

namespace vlibc::proc {

ChildWaitGuard::ChildWaitGuard() {
  if (::sigaction(SIGCHLD, nullptr, &old_) != 0) return;
  const bool ignored = !(old_.sa_flags & SA_SIGINFO) && old_.sa_handler == SIG_IGN;
  if (!ignored && !(old_.sa_flags & SA_NOCLDWAIT)) return;
  struct sigaction sa = old_;
  sa.sa_flags &= ~SA_NOCLDWAIT;
  if (ignored) sa.sa_handler = SIG_DFL;
  changed_ = ::sigaction(SIGCHLD, &sa, nullptr) == 0;
}

ChildWaitGuard::~ChildWaitGuard() {
  if (!changed_) return;
  int saved = errno;
  ::sigaction(SIGCHLD, &old_, nullptr);
  errno = saved;
}

pid_t WaitPid(pid_t pid, int* status) {
  pid_t r;
  do {
    r = ::waitpid(pid, status, 0);
  } while (r < 0 && errno == EINTR);
  return r;
}

int NullStdio(unsigned mask) {
  int fd = vxm::sys::open("/dev/null", O_RDWR);
  if (fd < 0) return -1;
  int rc = 0;
  for (int target = 0; target <= 2; ++target) {
    if (!(mask & (1u << target)) || fd == target) continue;
    if (::dup2(fd, target) < 0) rc = -1;
  }
  if (fd > 2) ::close(fd);
  return rc;
}

ExecVector::ExecVector(const char* path, va_list ap) {
  try {
    host_ = vxm::HostPath(path);
    argv_.push_back(const_cast<char*>(path));
    while (const char* a = va_arg(ap, const char*)) argv_.push_back(const_cast<char*>(a));
    argv_.push_back(nullptr);
    ok_ = true;
  } catch (const std::bad_alloc&) {
  }
}

}  // namespace vlibc::proc
