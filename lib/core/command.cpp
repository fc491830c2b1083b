#include "core/command.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <new>

#include "platform/io.h"
#include "platform/root.h"
#include "vlibc/cred.h"

namespace vlibc {

namespace {

struct Exec {
  std::string host;
  std::vector<char*> argv;
};

bool MakeExec(const std::vector<std::string>& args, Exec* e) {
  if (args.empty()) return false;
  try {
    e->host = vxm::HostPath(args[0].c_str());
    for (const auto& a : args) e->argv.push_back(const_cast<char*>(a.c_str()));
    e->argv.push_back(nullptr);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

[[noreturn]] void ExecChild(const std::vector<std::string>& args, Exec& e, VLIBCForkFlags flags) {
  if (!(flags & VLIBC_FORK_AS_OWNER) || VLIBIResetCredentialsByExecutable(args[0].c_str(), 1))
    ::execv(e.host.c_str(), e.argv.data());
  ::_exit(255);
}

void Wait(pid_t pid, CommandResult* r) {
  int status = 0;
  if (vxm::io::WaitChild(pid, &status) == pid) {
    r->waited = true;
    r->status = status;
  }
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
  CommandResult r;
  r.text = CommandText(argv);
  Exec e;
  if (!MakeExec(argv, &e)) return r;
  proc::ChildWaitGuard guard;
  pid_t pid = VLIBCProcForkEx(flags);
  if (pid < 0) return r;
  if (pid == 0) ExecChild(argv, e, flags);
  r.started = true;
  if (!(flags & VLIBC_FORK_DETACH)) Wait(pid, &r);
  return r;
}

CommandResult RunInChild(const std::function<int()>& body, VLIBCForkFlags flags) {
  CommandResult r;
  std::fflush(nullptr);
  proc::ChildWaitGuard guard;
  pid_t pid = VLIBCProcForkEx(flags & ~VLIBC_FORK_DETACH);
  if (pid < 0) return r;
  if (pid == 0) ::_exit(body());
  r.started = true;
  Wait(pid, &r);
  return r;
}

CommandReader::CommandReader(const std::vector<std::string>& argv, VLIBCForkFlags flags,
                             bool withStderr)
    : text_(CommandText(argv)) {
  Exec e;
  if (!MakeExec(argv, &e)) return;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return;
  vxm::UniqueFd readEnd(fds[0]), writeEnd(fds[1]);
  // The child's streams are set here, not by the fork flags.
  pid_t pid = VLIBCProcForkEx(flags & ~(VLIBC_FORK_NULL_STDIO | VLIBC_FORK_DETACH));
  if (pid < 0) return;
  if (pid == 0) {
    ::dup2(writeEnd.get(), 1);
    if (withStderr) ::dup2(writeEnd.get(), 2);
    proc::NullStdio(withStderr ? 0x1 : 0x5);
    ExecChild(argv, e, flags);
  }
  pid_ = pid;
  writeEnd.reset();
  stream_ = ::fdopen(readEnd.get(), "r");
  if (stream_) readEnd.release();
}

CommandReader::~CommandReader() { Finish(); }

bool CommandReader::ReadLine(std::string* line) {
  line->clear();
  if (!stream_) return false;
  for (;;) {
    int c = ::getc(stream_);
    if (c == EOF) {
      if (::ferror(stream_) && errno == EINTR) {
        ::clearerr(stream_);
        continue;
      }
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
  if (stream_) ::fclose(stream_);
  stream_ = nullptr;
  r.started = true;
  Wait(pid_, &r);
  pid_ = -1;
  return r;
}

}  // namespace vlibc
