// The one door for child processes: run a tool from an argument vector (or
// a function in a forked child), wait for it, and tell how it ended. The C
// entry points of process execution and the updater's command runner are
// adapters over it; they keep their own return values and log lines.
#pragma once

#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "core/proc_internal.h"
#include "platform/io.h"
#include "vlibc/proc.h"

namespace vlibc {

struct CommandResult {
  bool started = false;  // the child was forked
  bool waited = false;   // its wait status is known
  int status = 0;        // raw wait status, when waited
  int error = 0;         // errno of a fork or wait that failed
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
// The same for a program whose argv[0] is not its path.
CommandResult RunProgram(const std::string& path, const std::vector<std::string>& argv,
                         VLIBCForkFlags flags = VLIBC_FORK_NULL_STDIO);

// Runs body() in a forked child that ends with its return value (stdio
// buffers are flushed first so the child does not write them twice).
CommandResult RunInChild(const std::function<int()>& body, VLIBCForkFlags flags = 0);
// The same; while the child runs, whileRunning() is called (where the
// caller reports progress), then the runner waits up to `pause` for the
// child: the wait ends as soon as the child does.
CommandResult RunInChild(const std::function<int()>& body, VLIBCForkFlags flags,
                         const std::function<void()>& whileRunning,
                         std::chrono::milliseconds pause = std::chrono::seconds(1));

// Which of the child's standard streams is a pipe to the parent.
enum class PipeEnd {
  kInput,           // the parent writes the child's standard input
  kOutput,          // the parent reads its standard output
  kOutputAndError,  // ... its standard output and error
  kError,           // ... its standard error only
};

// A started tool with one end of a pipe in the parent's hands (close-on-exec).
struct PipedChild {
  pid_t pid = -1;
  vxm::UniqueFd fd;
  // How far a start that failed came: the exec vector (out of memory), the
  // pipe, or the fork.
  enum class Step { kVector, kPipe, kFork, kStarted } reached = Step::kVector;
};

// Starts argv[0] with the fork flags of vlibc/proc.h (VLIBC_FORK_DETACH
// aside) and the pipe on `end`; the child's other standard streams are
// /dev/null. beforeExec runs in the child just before the exec; a tool that
// cannot be executed ends with execFailCode. pid -1 when it cannot start.
PipedChild StartPiped(const std::vector<std::string>& argv, PipeEnd end, VLIBCForkFlags flags,
                      int execFailCode = 255, const std::function<void()>& beforeExec = {});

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
