#include "core/command.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <new>

#include "platform/clock.h"
#include "platform/io.h"
#include "platform/log.h"
#include "platform/root.h"
#include "vlibc/cred.h"

namespace vlibc {

namespace {

constexpr const char* kSrc = "command";

struct Exec {
  std::string host;
  std::vector<char*> argv;
};

bool MakeExec(const std::string& path, const std::vector<std::string>& args, Exec* e) {
  if (args.empty()) return false;
  try {
    e->host = vxm::HostPath(path.c_str());
    for (const auto& a : args) e->argv.push_back(const_cast<char*>(a.c_str()));
    e->argv.push_back(nullptr);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

[[noreturn]] void ExecChild(const std::string& path, Exec& e, VLIBCForkFlags flags,
                            int failCode = 255) {
  if (!(flags & VLIBC_FORK_AS_OWNER) || VLIBIResetCredentialsByExecutable(path.c_str(), 1))
    ::execv(e.host.c_str(), e.argv.data());
  ::_exit(failCode);
}

void Wait(pid_t pid, CommandResult* r) {
  int status = 0;
  if (vxm::io::WaitChild(pid, &status) == pid) {
    r->waited = true;
    r->status = status;
  } else {
    r->error = errno;
  }
}

// Child side: puts a pipe end on a standard descriptor, where it must
// survive the exec.
void Place(int fd, int target) {
  if (fd != target) {
    ::dup2(fd, target);
    return;
  }
  int fl = ::fcntl(fd, F_GETFD);
  if (fl < 0 || ::fcntl(fd, F_SETFD, fl & ~FD_CLOEXEC) < 0)
    vxm::log::Syslog(LOG_ERR, "%s:%d fcntl failed, %m", kSrc, __LINE__);
}

// A descriptor that becomes readable when the child ends; -1 on a kernel
// without one.
int ChildEndFd(pid_t pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  return -1;
#endif
}

// Up to `pause`, cut short when the child ends.
void AwaitChild(int endFd, std::chrono::milliseconds pause) {
  if (endFd < 0) return vxm::clock::Sleep(pause);
  struct pollfd p = {endFd, POLLIN, 0};
  ::poll(&p, 1, static_cast<int>(pause.count()));
}

}  // namespace

std::string CommandText(const std::vector<std::string>& argv) {
  std::string text;
  for (const auto& a : argv) {
    if (!text.empty()) text += ' ';
    text += a;
  }
  return text;
}

CommandResult RunCommand(const std::vector<std::string>& argv, VLIBCForkFlags flags) {
  return argv.empty() ? CommandResult{} : RunProgram(argv[0], argv, flags);
}

CommandResult RunProgram(const std::string& path, const std::vector<std::string>& argv,
                         VLIBCForkFlags flags) {
  CommandResult r;
  r.text = CommandText(argv);
  Exec e;
  if (!MakeExec(path, argv, &e)) return r;
  proc::ChildWaitGuard guard;
  pid_t pid = VLIBCProcForkEx(flags);
  if (pid < 0) {
    r.error = errno;
    return r;
  }
  if (pid == 0) ExecChild(path, e, flags);
  r.started = true;
  if (!(flags & VLIBC_FORK_DETACH)) Wait(pid, &r);
  return r;
}

CommandResult RunInChild(const std::function<int()>& body, VLIBCForkFlags flags) {
  return RunInChild(body, flags, {});
}

CommandResult RunInChild(const std::function<int()>& body, VLIBCForkFlags flags,
                         const std::function<void()>& whileRunning,
                         std::chrono::milliseconds pause) {
  CommandResult r;
  std::fflush(nullptr);
  proc::ChildWaitGuard guard;
  pid_t pid = VLIBCProcForkEx(flags & ~VLIBC_FORK_DETACH);
  if (pid < 0) {
    r.error = errno;
    return r;
  }
  if (pid == 0) ::_exit(body());
  r.started = true;
  if (!whileRunning) {
    Wait(pid, &r);
    return r;
  }
  const vxm::UniqueFd ended(ChildEndFd(pid));
  for (;;) {
    int status = 0;
    pid_t w = vxm::io::WaitChild(pid, &status, WNOHANG);
    if (w == pid) {
      r.waited = true;
      r.status = status;
      return r;
    }
    // The child is gone and its status with it.
    if (w < 0) {
      r.error = errno;
      return r;
    }
    whileRunning();
    AwaitChild(ended.get(), pause);
  }
}

PipedChild StartPiped(const std::vector<std::string>& argv, PipeEnd end, VLIBCForkFlags flags,
                      int execFailCode, const std::function<void()>& beforeExec) {
  PipedChild child;
  Exec e;
  if (argv.empty() || !MakeExec(argv[0], argv, &e)) return child;
  child.reached = PipedChild::Step::kPipe;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return child;
  child.reached = PipedChild::Step::kFork;
  vxm::UniqueFd readEnd(fds[0]), writeEnd(fds[1]);
  const bool toChild = end == PipeEnd::kInput;
  vxm::UniqueFd& childEnd = toChild ? readEnd : writeEnd;
  // The child's streams and descriptors are set here, once the pipe is in
  // place, not by the fork flags.
  pid_t pid =
      VLIBCProcForkEx(flags & ~(VLIBC_FORK_NULL_STDIO | VLIBC_FORK_CLOSE_FDS | VLIBC_FORK_DETACH));
  if (pid < 0) return child;
  if (pid == 0) {
    unsigned nullMask = 0;
    switch (end) {
      case PipeEnd::kInput:
        Place(childEnd.get(), 0);
        nullMask = 0x6;
        break;
      case PipeEnd::kOutput:
        Place(childEnd.get(), 1);
        nullMask = 0x5;
        break;
      case PipeEnd::kOutputAndError:
        Place(childEnd.get(), 1);
        Place(childEnd.get(), 2);
        nullMask = 0x1;
        break;
      case PipeEnd::kError:
        Place(childEnd.get(), 2);
        nullMask = 0x3;
        break;
    }
    proc::NullStdio(nullMask);
    if (flags & VLIBC_FORK_CLOSE_FDS) proc::CloseFrom(3);
    if (beforeExec) beforeExec();
    ExecChild(argv[0], e, flags, execFailCode);
  }
  child.reached = PipedChild::Step::kStarted;
  child.pid = pid;
  child.fd = std::move(toChild ? writeEnd : readEnd);
  return child;
}

CommandReader::CommandReader(const std::vector<std::string>& argv, VLIBCForkFlags flags,
                             bool withStderr)
    : text_(CommandText(argv)) {
  PipedChild child =
      StartPiped(argv, withStderr ? PipeEnd::kOutputAndError : PipeEnd::kOutput, flags);
  if (child.pid < 0) return;
  pid_ = child.pid;
  stream_ = ::fdopen(child.fd.get(), "r");
  if (stream_) child.fd.release();
}

CommandReader::~CommandReader() { Finish(); }

bool CommandReader::ReadLine(std::string* line) {
  line->clear();
  if (!stream_) return false;
  // The stream is this reader's alone: one lock for the whole line.
  ::flockfile(stream_);
  struct Unlock {
    FILE* f;
    ~Unlock() { ::funlockfile(f); }
  } unlock{stream_};
  for (;;) {
    int c = ::getc_unlocked(stream_);
    if (c == EOF) {
      if (vxm::io::ResumeInterrupted(stream_)) continue;
      return !line->empty();
    }
    if (c == '\n') return true;
    line->push_back(static_cast<char>(c));
  }
}

CommandResult CommandReader::Finish() {
  CommandResult r;
  r.text = text_;
  if (pid_ < 0) return r;
  vxm::UniqueFile stream(stream_);
  stream_ = nullptr;
  stream.reset();
  r.started = true;
  Wait(pid_, &r);
  pid_ = -1;
  return r;
}

}  // namespace vlibc
