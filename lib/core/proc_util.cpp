#include <fcntl.h>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "core/proc_internal.h"
#include "platform/io.h"
#include "platform/sys.h"

namespace vlibc::proc {

namespace {

// One disposition change for all guards alive at once: the first saves and
// changes it, the last puts it back, whatever order they end in.
pthread_mutex_t gGuardLock = PTHREAD_MUTEX_INITIALIZER;
int gGuards = 0;
struct sigaction gSaved {};
bool gChanged = false;

void LockGuards() { ::pthread_mutex_lock(&gGuardLock); }
void UnlockGuards() { ::pthread_mutex_unlock(&gGuardLock); }
// A fork taken while another thread holds the lock leaves the child free.
void RegisterForkHandlers() { ::pthread_atfork(LockGuards, UnlockGuards, UnlockGuards); }
pthread_once_t gGuardOnce = PTHREAD_ONCE_INIT;

}  // namespace

ChildWaitGuard::ChildWaitGuard() {
  int saved = errno;
  ::pthread_once(&gGuardOnce, RegisterForkHandlers);
  LockGuards();
  if (gGuards++ == 0 && ::sigaction(SIGCHLD, nullptr, &gSaved) == 0) {
    const bool ignored = !(gSaved.sa_flags & SA_SIGINFO) && gSaved.sa_handler == SIG_IGN;
    if (ignored || (gSaved.sa_flags & SA_NOCLDWAIT)) {
      struct sigaction sa = gSaved;
      sa.sa_flags &= ~SA_NOCLDWAIT;
      if (ignored) sa.sa_handler = SIG_DFL;
      gChanged = ::sigaction(SIGCHLD, &sa, nullptr) == 0;
    }
  }
  UnlockGuards();
  errno = saved;
}

ChildWaitGuard::~ChildWaitGuard() {
  int saved = errno;
  LockGuards();
  if (--gGuards == 0 && gChanged) {
    ::sigaction(SIGCHLD, &gSaved, nullptr);
    gChanged = false;
  }
  UnlockGuards();
  errno = saved;
}

void CloseFrom(int first) {
  // One call where the kernel has it: the descriptor limit can be a million,
  // and a close per number costs every child milliseconds.
  if (::close_range(static_cast<unsigned>(first), ~0U, 0) == 0) return;
  long max = ::sysconf(_SC_OPEN_MAX);
  for (long fd = first; fd < max; ++fd) ::close(static_cast<int>(fd));
}

int NullStdio(unsigned mask) {
  int fd = vxm::sys::open("/dev/null", O_RDWR);
  if (fd < 0) return -1;
  vxm::UniqueFd owner(fd > 2 ? fd : -1);
  int rc = 0;
  for (int target = 0; target <= 2; ++target) {
    if (!(mask & (1u << target)) || fd == target) continue;
    if (::dup2(fd, target) < 0) rc = -1;
  }
  return rc;
}

}  // namespace vlibc::proc
