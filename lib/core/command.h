// The one door for child processes: run a tool from an argument vector (or
// a function in a forked child), wait for it, and tell how it ended. The C
// entry points of process execution and the updater's command runner are
// adapters over it; they keep their own return values and log lines.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "core/proc_internal.h"
#include "vlibc/proc.h"

namespace vlibc {

struct CommandResult {
  bool started = false;  // the child was forked
  bool waited = false;   // its wait status is known
  int status = 0;        // raw wait status, when waited
  std::string text;      // the command as it is logged

  bool signaled() const { return waited && WIFSIGNALED(status); }
  // The exit code, or -1 when the child was not started, not waited for or
  // ended by a signal.
  int exitCode() const { return waited && WIFEXITED(status) ? WEXITSTATUS(status) : -1; }
  bool ok() const { return exitCode() == 0; }
};

// argv joined by single spaces, as the logs show a command.
std::string CommandText(const std::vector<std::string>& argv);

// Runs argv[0] (a platform path, resolved under the machine root) with the
// fork flags of vlibc/proc.h and waits for it. Paths among the arguments
// have already gone through vxm::ChildArg. With VLIBC_FORK_DETACH the
// result is started (or not) and never waited. A tool that cannot be
// executed ends with 255.
CommandResult RunCommand(const std::vector<std::string>& argv,
                         VLIBCForkFlags flags = VLIBC_FORK_NULL_STDIO);

// Runs body() in a forked child that ends with its return value (stdio
// buffers are flushed first so the child does not write them twice).
CommandResult RunInChild(const std::function<int()>& body, VLIBCForkFlags flags = 0);

// A tool whose standard output (and, when asked, standard error) the
// caller reads. The child is reaped when Finish() is called or the reader
// goes out of scope; SIGCHLD stays waitable for as long as it lives.
class CommandReader {
 public:
  explicit CommandReader(const std::vector<std::string>& argv, VLIBCForkFlags flags = 0,
                         bool withStderr = false);
  ~CommandReader();
  CommandReader(const CommandReader&) = delete;
  CommandReader& operator=(const CommandReader&) = delete;

  bool started() const { return stream_ != nullptr; }
  FILE* stream() const { return stream_; }
  // The next line without its line end; false at the end of the output or
  // on a read error (bytes read before an EINTR are kept).
  bool ReadLine(std::string* line);
  // Closes the pipe and waits for the child.
  CommandResult Finish();

 private:
  proc::ChildWaitGuard guard_;
  FILE* stream_ = nullptr;
  pid_t pid_ = -1;
  std::string text_;
};

}  // namespace vlibc
