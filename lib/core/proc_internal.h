// Shared pieces of the process helpers.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <cstdarg>
#include <string>
#include <vector>

namespace vlibc::proc {

// While alive, SIGCHLD is disposed so that our children stay waitable:
// SIG_IGN becomes SIG_DFL and SA_NOCLDWAIT is dropped (a handler is kept).
// The previous disposition comes back on every path.
class ChildWaitGuard {
 public:
  ChildWaitGuard();
  ~ChildWaitGuard();
  ChildWaitGuard(const ChildWaitGuard&) = delete;
  ChildWaitGuard& operator=(const ChildWaitGuard&) = delete;

 private:
  struct sigaction old_ {};
  bool changed_ = false;
};

// waitpid that repeats on EINTR.
pid_t WaitPid(pid_t pid, int* status);

// Puts /dev/null on each standard descriptor whose bit (1 << fd) is set.
int NullStdio(unsigned mask);

// An exec vector: argv[0] is the platform path, the file run is its host
// path under the machine root.
class ExecVector {
 public:
  // {path, arguments up to NULL}; ok() is false when memory ran out.
  ExecVector(const char* path, va_list ap);
  bool ok() const { return ok_; }
  const char* host() const { return host_.c_str(); }
  char* const* argv() { return argv_.data(); }

 private:
  bool ok_ = false;
  std::string host_;
  std::vector<char*> argv_;
};

}  // namespace vlibc::proc
