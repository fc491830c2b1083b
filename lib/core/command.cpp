#include "core/command.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <new>

#include "platform/clock.h"
#include "platform/io.h"
#include "platform/log.h"
#include "platform/root.h"
#include "platform/sys.h"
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
  if (fl < 0 || ::fcntl(fd, F_SETFD, fl & ~FD_CLOEXEC) < 0) VXM_LOG_AT(kSrc, "fcntl failed, %m");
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

// A child that needs only what posix_spawn can set up starts without a copy
// of this process's page tables: with its libraries mapped, a fork of the
// updater costs several times the tool it starts. Credentials, a detached
// grandchild or a nice value to undo still take the fork.
bool Spawnable(VLIBCForkFlags flags) {
  if (flags & (VLIBC_FORK_DETACH | VLIBC_FORK_AS_OWNER)) return false;
  if (!(flags & VLIBC_FORK_PRIO0)) return true;
  errno = 0;
  return ::getpriority(PRIO_PROCESS, 0) == 0 && errno == 0;
}

struct SpawnSetup {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  bool ready = false;
  vxm::UniqueFd null;
  std::string dir;
  std::vector<std::string> envText;
  std::vector<char*> env;

  SpawnSetup() {
    if (::posix_spawn_file_actions_init(&actions) != 0) return;
    if (::posix_spawnattr_init(&attr) != 0) {
      ::posix_spawn_file_actions_destroy(&actions);
      return;
    }
    ready = true;
  }
  ~SpawnSetup() {
    if (!ready) return;
    ::posix_spawn_file_actions_destroy(&actions);
    ::posix_spawnattr_destroy(&attr);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
};

// Where a piped child's pipe end goes (-1: unused) and which of its
// standard streams are /dev/null.
struct Streams {
  int piped[2] = {-1, -1};
  unsigned null = 0x7;
};

Streams StreamsOf(PipeEnd end) {
  switch (end) {
    case PipeEnd::kInput:
      return {{0, -1}, 0x6};
    case PipeEnd::kOutput:
      return {{1, -1}, 0x5};
    case PipeEnd::kOutputAndError:
      return {{1, 2}, 0x1};
    case PipeEnd::kError:
      break;
  }
  return {{2, -1}, 0x3};
}

// The child side of VLIBCProcForkEx, as spawn actions, with the pipe end
// `piped` placed as `streams` says. A /dev/null that cannot be opened
// leaves the streams as they are, as in the forked child.
bool PrepareSpawn(SpawnSetup* s, VLIBCForkFlags flags, const Streams& streams, int piped) {
  if (!s->ready) return false;
  int rc = 0;
  for (int target : streams.piped)
    if (target >= 0) rc |= ::posix_spawn_file_actions_adddup2(&s->actions, piped, target);
  if (streams.null) {
    s->null.reset(vxm::sys::open("/dev/null", O_RDWR | O_CLOEXEC));
    for (int target = 0; s->null && target <= 2; ++target)
      if (streams.null & (1u << target))
        rc |= ::posix_spawn_file_actions_adddup2(&s->actions, s->null.get(), target);
  }
  if (flags & VLIBC_FORK_CLOSE_FDS)
    rc |= ::posix_spawn_file_actions_addclosefrom_np(&s->actions, 3);
  if (flags & VLIBC_FORK_CHDIR_ROOT) {
    s->dir = vxm::HostPath("/");
    rc |= ::posix_spawn_file_actions_addchdir_np(&s->actions, s->dir.c_str());
  }
  if (flags & VLIBC_FORK_SETSID) rc |= ::posix_spawnattr_setflags(&s->attr, POSIX_SPAWN_SETSID);
  // The lock table's streams are close-on-exec: they do not reach the tool.
  if (flags & VLIBC_FORK_PATH_ONLY) {
    for (const char* name : proc::kPathOnlyKept)
      if (const char* v = std::getenv(name)) s->envText.push_back(std::string(name) + "=" + v);
    for (auto& e : s->envText) s->env.push_back(e.data());
  }
  s->env.push_back(nullptr);
  return rc == 0;
}

// The started child, or -1: a tool that cannot be started this way takes
// the fork's road, which reports it as that road does.
pid_t Spawn(const Exec& e, SpawnSetup* s, VLIBCForkFlags flags) {
  char* const* env = (flags & VLIBC_FORK_PATH_ONLY) ? s->env.data() : environ;
  pid_t pid = -1;
  return ::posix_spawn(&pid, e.host.c_str(), &s->actions, &s->attr, e.argv.data(), env) == 0 ? pid
                                                                                             : -1;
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
  if (Spawnable(flags)) {
    SpawnSetup s;
    Streams streams;
    streams.null = flags & VLIBC_FORK_NULL_STDIO ? 0x7 : 0;
    pid_t pid = PrepareSpawn(&s, flags, streams, -1) ? Spawn(e, &s, flags) : -1;
    if (pid > 0) {
      r.started = true;
      Wait(pid, &r);
      return r;
    }
  }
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
  const Streams streams = StreamsOf(end);
  pid_t pid = -1;
  if (!beforeExec && Spawnable(flags & ~VLIBC_FORK_DETACH)) {
    SpawnSetup s;
    if (PrepareSpawn(&s, flags, streams, childEnd.get())) pid = Spawn(e, &s, flags);
  }
  if (pid < 0) {
    // The child's streams and descriptors are set here, once the pipe is in
    // place, not by the fork flags.
    pid = VLIBCProcForkEx(flags &
                          ~(VLIBC_FORK_NULL_STDIO | VLIBC_FORK_CLOSE_FDS | VLIBC_FORK_DETACH));
    if (pid < 0) return child;
    if (pid == 0) {
      for (int target : streams.piped)
        if (target >= 0) Place(childEnd.get(), target);
      proc::NullStdio(streams.null);
      if (flags & VLIBC_FORK_CLOSE_FDS) proc::CloseFrom(3);
      if (beforeExec) beforeExec();
      ExecChild(argv[0], e, flags, execFailCode);
    }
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
