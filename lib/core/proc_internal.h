// Shared pieces of the process helpers.
#pragma once

#include <signal.h>
#include <sys/types.h>

namespace vlibc::proc {

// While any guard is alive, SIGCHLD is disposed so that our children stay
// waitable: SIG_IGN becomes SIG_DFL and SA_NOCLDWAIT is dropped (a handler
// is kept). The previous disposition comes back when the last one ends.
class ChildWaitGuard {
 public:
  ChildWaitGuard();
  ~ChildWaitGuard();
  ChildWaitGuard(const ChildWaitGuard&) = delete;
  ChildWaitGuard& operator=(const ChildWaitGuard&) = delete;
};

// What a child started with VLIBC_FORK_PATH_ONLY keeps of the environment:
// PATH, and VXM_ROOT, which is how a child finds its machine.
inline constexpr const char* kPathOnlyKept[] = {"PATH", "VXM_ROOT"};

// Closes every descriptor from `first` up (in a child before exec).
void CloseFrom(int first);

// Puts /dev/null on each standard descriptor whose bit (1 << fd) is set.
int NullStdio(unsigned mask);

}  // namespace vlibc::proc
