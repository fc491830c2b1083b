/*
 * Tests how the library starts tools and deals with processes: waited, detached and piped
 * children, reads cut short by signals, pid files and lookup by name. Tools are stub scripts
 * placed in a TestRoot, several of which write what they see below $VXM_ROOT/.emu for the parent
 * to read back. Children inherit the state of the test process, so tests that change its priority,
 * environment or signal handlers put them back before they end. ClearErr sets the error code to 0
 * where one left from an earlier call could mislead.
 */
#include "vlibc/proc.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/root.h"
#include "vlibc/errstate.h"

namespace {

using vxm::test::TestRoot;

void ClearErr() { VLIBCErrSetEx(0, "", 0); }

// key=value lines a probe script wrote.
std::map<std::string, std::string> ParseProbe(const std::string& text) {
  // Splits at the first '=' only, so "path=/a=b" gives the value "/a=b". Lines without '=' are
  // dropped, and a repeated key keeps its last value.
  std::map<std::string, std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    size_t eq = line.find('=');
    if (eq != std::string::npos) out[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return out;
}

// Sleeps 1 ms between checks, so ms is the least time before giving up, not the most. The
// condition is checked once more after the last sleep, and with ms 0 it is still checked once.
bool WaitFor(const std::function<bool()>& cond, int ms = 5000) {
  for (int i = 0; i < ms; ++i) {
    if (cond()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return cond();
}

class ProcTest : public ::testing::Test {
 protected:
  void Stub(const char* path, const std::string& script, int exitCode = 0) {
    root.StubTool(path, TestRoot::Stub{"", exitCode, script});
  }
  TestRoot root;
};

// Exit codes come back as they are, a missing tool gives 255 without an error code, and death by
// signal gives -1 with one.
TEST_F(ProcTest, ExeclReportsExitStatusSignalAndMissingTool) {
  struct Case {
    const char* what;
    const char* script;  // nullptr: no tool at the path
    int exitCode;
    int want;
    int wantErr;
  } cases[] = {
      {"success", "", 0, 0, 0},
      {"exit 1", "", 1, 1, 0},
      {"exit 254", "", 254, 254, 0},
      {"killed", "kill -KILL $$", 0, -1, VLIBC_ERR_CHILD},
      // /bin/true exists on the host, not on this machine.
      {"missing", nullptr, 0, 255, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const char* tool = c.script ? "/bin/tool" : "/bin/true";
    if (c.script) Stub(tool, c.script, c.exitCode);
    ClearErr();
    // No shell may split the arguments: "b c; echo x" has to reach the tool as one word.
    EXPECT_EQ(VLIBCExecl(tool, VLIBC_FORK_TOOL, "a", "b c; echo x", nullptr), c.want);
    EXPECT_EQ(VLIBCErrGet(), c.wantErr);
    if (c.script) {
      auto calls = root.StubCalls(tool);
      ASSERT_FALSE(calls.empty());
      EXPECT_EQ(calls.back(), (std::vector<std::string>{"a", "b c; echo x"}));
    }
    root.Remove("/.emu/calls");
  }
  Stub("/bin/tool", "", 7);
  EXPECT_EQ(VLIBCExeclDetached("/bin/tool", "x", nullptr), 7);
  ClearErr();
  EXPECT_EQ(VLIBCExecl(nullptr, 0, nullptr), -1);
  EXPECT_EQ(VLIBCErrGet(), VLIBC_ERR_BAD_PARAM);
}

TEST_F(ProcTest, ArgvZeroIsThePlatformPath) {
  // After sh -c with no further operands, $0 is the shell's own argv[0], so the file shows the
  // path as the caller gave it and not the host path behind it.
  root.LinkTool("/bin/mysh", "/bin/sh");
  ASSERT_EQ(VLIBCExecl("/bin/mysh", 0, "-c", "echo \"$0\" > \"$VXM_ROOT/.emu/argv0\"", nullptr), 0);
  EXPECT_EQ(root.Read("/.emu/argv0"), "/bin/mysh\n");
}

// What a child sees of its descriptors, environment, directory, session
// and priority under a set of fork flags.
TEST_F(ProcTest, ChildSetupFollowsForkFlags) {
  // The descriptor links are read before the braces send stdout to the file, or fd1 would name
  // that file. $$ stays the pid of the script's shell inside $(...), so the readlinks see its
  // descriptors and not those of the substitution. Fields 6 and 19 of stat are the session and the
  // nice value, and ${X-unset} tells an unset variable from an empty one.
  Stub("/bin/probe",
       "o=\"$VXM_ROOT/.emu/probe\"\n"
       "fd0=$(readlink /proc/$$/fd/0); fd1=$(readlink /proc/$$/fd/1); "
       "fd2=$(readlink /proc/$$/fd/2)\n"
       "{ echo \"fd0=$fd0\"; echo \"fd1=$fd1\"; echo \"fd2=$fd2\"\n"
       "  if [ -e /proc/$$/fd/47 ]; then echo fd47=open; else echo fd47=closed; fi\n"
       "  echo \"cwd=$(pwd -P)\"\n"
       "  echo \"sid=$(cut -d' ' -f6 /proc/$$/stat)\"; echo \"pid=$$\"\n"
       "  echo \"nice=$(cut -d' ' -f19 /proc/$$/stat)\"\n"
       "  echo \"secret=${VXM_PROBE_SECRET-unset}\"; echo \"path=${PATH-unset}\"\n"
       "  echo \"root=${VXM_ROOT-unset}\"; } > \"$o\"\n");
  int fd = ::open(root.Host("/.emu").c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::dup2(fd, 47), 47);  // inherited: not close-on-exec
  ::close(fd);
  ::setenv("VXM_PROBE_SECRET", "s3", 1);
  // Going from nice 3 back to 0 needs privilege, so the nice checks run for root only.
  const bool root_user = ::geteuid() == 0;
  char cwd[4096];
  ASSERT_TRUE(::getcwd(cwd, sizeof cwd));
  const std::string path = ::getenv("PATH") ? ::getenv("PATH") : "unset";

  struct Case {
    VLIBCForkFlags flags;
    bool isolated;  // the 0xBB set
    bool fdsClosed;
  } cases[] = {{0, false, false},
               {VLIBC_FORK_TOOL, true, false},
               {VLIBC_FORK_TOOL | VLIBC_FORK_CLOSE_FDS, true, true}};
  // At nice 0 the child is spawned; a nice value to undo takes the fork.
  for (int nice : root_user ? std::vector<int>{0, 3} : std::vector<int>{0})
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "flags " << c.flags << " nice " << nice);
      if (root_user) ::setpriority(PRIO_PROCESS, 0, nice);
      ASSERT_EQ(VLIBCExecl("/bin/probe", c.flags, nullptr), 0);
      auto p = ParseProbe(root.Read("/.emu/probe"));
      EXPECT_EQ(p["fd47"], c.fdsClosed ? "closed" : "open");
      EXPECT_EQ(p["path"], path);
      EXPECT_EQ(p["root"], root.path());
      if (c.isolated) {
        for (const char* k : {"fd0", "fd1", "fd2"}) EXPECT_EQ(p[k], "/dev/null") << k;
        EXPECT_EQ(p["cwd"], std::filesystem::canonical(root.path()).string());
        // A session id equal to the pid marks a session leader, which is what setsid makes of the
        // calling process.
        EXPECT_EQ(p["sid"], p["pid"]);
        EXPECT_EQ(p["secret"], "unset");
        if (root_user) {
          EXPECT_EQ(p["nice"], "0");
        }
      } else {
        EXPECT_EQ(p["cwd"], cwd);
        EXPECT_NE(p["sid"], p["pid"]);
        EXPECT_EQ(p["secret"], "s3");
        if (root_user) {
          EXPECT_EQ(p["nice"], std::to_string(nice));
        }
      }
    }
  if (root_user) ::setpriority(PRIO_PROCESS, 0, 0);
  ::unsetenv("VXM_PROBE_SECRET");
  ::close(47);
}

// Reads up to end of file, so it returns only when all holders of the write end have closed it.
std::string ReadAll(FILE* f) {
  std::string out;
  char buf[256];
  while (size_t n = std::fread(buf, 1, sizeof buf, f)) out.append(buf, n);
  return out;
}

std::atomic<int> gSignals{0};
void CountSignal(int) { gSignals.fetch_add(1); }

// Sets a SIGCHLD disposition for a test and puts the old one back.
class ChildSignal {
 public:
  ChildSignal(void (*handler)(int), int flags) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sa.sa_flags = flags;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGCHLD, &sa, &old_);
  }
  ~ChildSignal() { ::sigaction(SIGCHLD, &old_, nullptr); }
  static struct sigaction Current() {
    struct sigaction sa {};
    ::sigaction(SIGCHLD, nullptr, &sa);
    return sa;
  }

 private:
  struct sigaction old_ {};
};

// With SIGCHLD ignored or SA_NOCLDWAIT set, the kernel discards exited children and waitpid finds
// no status. A correct 3 shows that the library holds off that setting while its children run, and
// the checks at the end of each round show that it is put back.
TEST_F(ProcTest, ChildStatusSurvivesAParentThatIgnoresChildren) {
  Stub("/bin/tool", "", 3);
  struct Case {
    const char* what;
    void (*handler)(int);
    int flags;
  } cases[] = {{"SIG_IGN", SIG_IGN, 0},
               {"SA_NOCLDWAIT", SIG_DFL, SA_NOCLDWAIT},
               {"handler with SA_NOCLDWAIT", CountSignal, SA_NOCLDWAIT | SA_RESTART}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ChildSignal disposition(c.handler, c.flags);
    EXPECT_EQ(VLIBCExecl("/bin/tool", VLIBC_FORK_TOOL, nullptr), 3);
    char* argv[] = {const_cast<char*>("/bin/tool"), nullptr};
    EXPECT_EQ(VLIBCExecv("/bin/tool", argv, 1), 3);
    // Two pipes closed in the order they were opened: the first close must
    // not hand the second child to the kernel.
    FILE* first = VLIBCPopen("/bin/tool", "r", nullptr);
    FILE* second = VLIBCPopen("/bin/tool", "r", nullptr);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(ReadAll(first), "");
    // A raw wait status keeps the exit code in bits 8 to 15: 3 << 8 is 768.
    EXPECT_EQ(VLIBCPclose(first), 3 << 8);
    EXPECT_EQ(ReadAll(second), "");
    EXPECT_EQ(VLIBCPclose(second), 3 << 8);
    struct sigaction after = ChildSignal::Current();
    EXPECT_EQ(after.sa_handler, c.handler);
    EXPECT_EQ(after.sa_flags & (SA_NOCLDWAIT | SA_RESTART), c.flags);
  }
}

TEST_F(ProcTest, ExecvWaitsOrDetaches) {
  // The stub writes only if its stdout is /dev/null, so finding the file also checks the child's
  // stdout.
  Stub("/bin/tool",
       "[ \"$(readlink /proc/$$/fd/1)\" = /dev/null ] && echo \"$1\" > \"$VXM_ROOT/.emu/ran\"", 5);
  char* argv[] = {const_cast<char*>("tool"), const_cast<char*>("waited"), nullptr};
  EXPECT_EQ(VLIBCExecv("/bin/tool", argv, 1), 5);
  EXPECT_EQ(root.Read("/.emu/ran"), "waited\n");
  argv[1] = const_cast<char*>("detached");
  // Without waiting, the result is 0 and not the tool's 5, and the file may appear some time
  // later, so it is polled.
  EXPECT_EQ(VLIBCExecv("/bin/tool", argv, 0), 0);
  EXPECT_TRUE(WaitFor([&] { return root.Read("/.emu/ran") == "detached\n"; }));
  // The detached child is not ours to reap.
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
  char* missing[] = {const_cast<char*>("/bin/true"), nullptr};
  EXPECT_EQ(VLIBCExecv("/bin/true", missing, 1), 255);
}

// One direction letter is needed, 'r' and 'w' exclude each other, and an unknown letter is
// refused. 'B' collects stdout and stderr, 'E' stderr alone, 'e' leaves the output unchanged, and
// the direction letter need not come first.
TEST_F(ProcTest, PopenModes) {
  Stub("/bin/talk", "echo out; echo err >&2");
  struct Case {
    const char* mode;
    bool opens;
    const char* output;
  } cases[] = {
      {"rw", false, ""},     {"", false, ""},       {"rx", false, ""},
      {"B", false, ""},      {"r", true, "out\n"},  {"rB", true, "out\nerr\n"},
      {"rE", true, "err\n"}, {"re", true, "out\n"}, {"Br", true, "out\nerr\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    ClearErr();
    FILE* f = VLIBCPopen("/bin/talk", c.mode, nullptr);
    if (!c.opens) {
      EXPECT_EQ(f, nullptr);
      EXPECT_EQ(VLIBCErrGet(), VLIBC_ERR_BAD_PARAM);
      continue;
    }
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(ReadAll(f), c.output);
    EXPECT_EQ(VLIBCPclose(f), 0);
  }
  ClearErr();
  EXPECT_EQ(VLIBCPopen(nullptr, "r", nullptr), nullptr);
  EXPECT_EQ(VLIBCErrGet(), VLIBC_ERR_BAD_PARAM);
}

TEST_F(ProcTest, PopenWriteAndRawCloseStatus) {
  Stub("/bin/sink", "cat > \"$VXM_ROOT/.emu/sunk\"", 3);
  FILE* f = VLIBCPopen("/bin/sink", "w", nullptr);
  ASSERT_NE(f, nullptr);
  std::fputs("hello\n", f);
  // fputs may leave the line in the stream's buffer. The close has to flush it and close the pipe
  // before waiting, because cat ends only at end of file.
  int status = VLIBCPclose(f);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3);
  EXPECT_EQ(root.Read("/.emu/sunk"), "hello\n");

  // A missing tool still yields a stream; the failure appears only in the exit code, 127 here
  // against 255 from VLIBCExecl.
  f = VLIBCPopen("/bin/true", "r", nullptr);  // not on this machine
  ASSERT_NE(f, nullptr);
  status = VLIBCPclose(f);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 127);
}

TEST_F(ProcTest, PcloseRefusesAForeignStream) {
  FILE* foreign = std::fopen(root.Host("/tmp/foreign").c_str(), "w");
  ASSERT_NE(foreign, nullptr);
  ClearErr();
  EXPECT_EQ(VLIBCPclose(foreign), -1);
  EXPECT_EQ(VLIBCErrGet(), VLIBC_ERR_CLOSE);
  // Still open and ours.
  EXPECT_GE(std::fputs("still open", foreign), 0);
  EXPECT_EQ(std::fclose(foreign), 0);
  ClearErr();
  EXPECT_EQ(VLIBCPclose(nullptr), -1);
  EXPECT_EQ(VLIBCErrGet(), VLIBC_ERR_BAD_PARAM);
}

// A child started while a write pipe is open must not hold that pipe, or
// the reader never sees the end and the close waits for ever.
TEST_F(ProcTest, OtherChildrenDoNotHoldAPipe) {
  Stub("/bin/sink", "cat > \"$VXM_ROOT/.emu/sunk\"");
  // Lingers until told to stop or its machine is gone (10 s at most).
  Stub("/bin/linger",
       "i=0; while [ $i -lt 200 ] && [ -d \"$VXM_ROOT/.emu\" ] && "
       "[ ! -e \"$VXM_ROOT/.emu/stop\" ]; do sleep 0.05; i=$((i+1)); done");
  for (const char* mode : {"w", "we"}) {
    SCOPED_TRACE(mode);
    root.Remove("/.emu/stop");
    // Both later children start while f's write end is open in the parent, and either one would
    // keep cat waiting if it inherited that end.
    FILE* f = VLIBCPopen("/bin/sink", mode, nullptr);
    ASSERT_NE(f, nullptr);
    FILE* other = VLIBCPopen("/bin/sink", "w", nullptr);
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(VLIBCExecl("/bin/linger", VLIBC_FORK_DETACH | VLIBC_FORK_NULL_STDIO, nullptr), 0);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(VLIBCPclose(f), 0);
    // A child that held the pipe would stretch the close towards linger's 10 seconds, well past
    // this limit.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(VLIBCPclose(other), 0);
    root.Write("/.emu/stop", "");
  }
}

// Flag 0x100 and mode 'p' run the tool as the owner of its executable; when
// the switch fails the tool is not run at all. The owner must reach its
// tool wherever the clone stands: the root is one that everyone enters.
TEST_F(ProcTest, ToolRunsAsItsOwner) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  TestRoot open(TestRoot::Reach::kEveryone);
  if (!open.ClosedBy().empty())
    GTEST_SKIP() << "other users cannot enter " << open.ClosedBy() << ", on the way to the root";
  open.StubTool("/bin/whoami", TestRoot::Stub{"", 0, "id -u"});
  open.StubTool("/bin/isnobody", TestRoot::Stub{"", 0, "[ \"$(id -u)\" = 65534 ] || exit 1"});
  open.StubTool("/bin/orphan");
  ASSERT_EQ(::chown(open.Host("/bin/whoami").c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chown(open.Host("/bin/isnobody").c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chown(open.Host("/bin/orphan").c_str(), 54321, 54321), 0);  // no such user

  for (const char* mode : {"r", "rp"}) {
    SCOPED_TRACE(mode);
    FILE* f = VLIBCPopen("/bin/whoami", mode, nullptr);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(ReadAll(f), mode[1] ? "65534\n" : "0\n");
    EXPECT_EQ(VLIBCPclose(f), 0);
  }
  EXPECT_EQ(VLIBCExecl("/bin/isnobody", VLIBC_FORK_NULL_STDIO, nullptr), 1);
  EXPECT_EQ(VLIBCExecl("/bin/isnobody", VLIBC_FORK_NULL_STDIO | VLIBC_FORK_AS_OWNER, nullptr), 0);
  // The switch to an owner without an account fails. VLIBCExecl then answers 255 and the pipe's
  // close reports 127, the same as for a missing tool.
  EXPECT_EQ(VLIBCExecl("/bin/orphan", VLIBC_FORK_NULL_STDIO | VLIBC_FORK_AS_OWNER, nullptr), 255);
  FILE* f = VLIBCPopen("/bin/orphan", "rp", nullptr);
  ASSERT_NE(f, nullptr);
  int status = VLIBCPclose(f);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 127);
  EXPECT_TRUE(open.StubCalls("/bin/orphan").empty());
}

// Interrupts the calling thread with SIGUSR1 each time it blocks in read(),
// `count` times, then runs `after` once it blocks again (unless null).
class Interrupter {
 public:
  // Must be constructed on the thread that will read, because it takes that thread's ids:
  // pthread_kill needs the pthread_t and /proc the kernel's thread id.
  Interrupter(int count, std::function<void()> after) {
    struct sigaction sa {};
    sa.sa_handler = CountSignal;  // no SA_RESTART: read fails with EINTR
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGUSR1, &sa, &old_);
    gSignals = 0;
    pthread_t target = ::pthread_self();
    pid_t tid = static_cast<pid_t>(::syscall(SYS_gettid));
    thread_ = std::thread([=] {
      for (int i = 0; i < count; ++i) {
        if (!BlockedInRead(tid)) return;
        ::pthread_kill(target, SIGUSR1);
        // Waits for the handler to have run, since a signal sent while the last one is still
        // pending would merge with it and be lost from the count.
        WaitFor([&] { return gSignals.load() == i + 1; });
      }
      if (after && BlockedInRead(tid)) after();
    });
  }
  ~Interrupter() {
    // Joined first: a SIGUSR1 arriving after the old action is back could end the process.
    thread_.join();
    ::sigaction(SIGUSR1, &old_, nullptr);
  }

 private:
  static bool BlockedInRead(pid_t tid) {
    const std::string task = "/proc/self/task/" + std::to_string(tid);
    return WaitFor([&] {
      std::ifstream stat(task + "/stat");
      std::string s((std::istreambuf_iterator<char>(stat)), {});
      // The command name may itself hold spaces and parentheses, so the state is found from the
      // last closing one. In "12 (a) S" that one is at index 5 and the state letter at 7.
      size_t close = s.rfind(')');
      if (close == std::string::npos || close + 2 >= s.size() || s[close + 2] != 'S') return false;
      std::ifstream sc(task + "/syscall");
      long nr = -1;
      return !(sc >> nr) || nr == SYS_read;
    });
  }
  struct sigaction old_ {};
  std::thread thread_;
};

// Two interrupts are retried and the third is passed on as EINTR. "hel" is there to be read before
// the first interrupt, and a retry that started over would return only "lo\n".
TEST(ProcInterrupted, FgetsKeepsBytesReadBeforeAnInterrupt) {
  struct Case {
    int interrupts;
    const char* want;  // nullptr: the call fails
  } cases[] = {{0, "hello\n"}, {1, "hello\n"}, {2, "hello\n"}, {3, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.interrupts);
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ASSERT_EQ(::write(fds[1], "hel", 3), 3);
    FILE* in = ::fdopen(fds[0], "r");
    char buf[64] = "";
    char* got;
    {
      std::function<void()> rest = [&] { (void)!::write(fds[1], "lo\nnext\n", 8); };
      Interrupter irq(c.interrupts, c.want ? rest : nullptr);
      got = VLIBCProcFgets(buf, sizeof buf, in);
      int err = errno;
      if (!got) {
        EXPECT_EQ(err, EINTR);
      }
    }
    if (c.want) {
      EXPECT_EQ(got, buf);
      EXPECT_STREQ(buf, c.want);
      EXPECT_STREQ(VLIBCProcFgets(buf, sizeof buf, in), "next\n");
    } else {
      EXPECT_EQ(got, nullptr);
    }
    std::fclose(in);
    ::close(fds[1]);
  }
}

// The same limit as for VLIBCProcFgets: after two interrupts the read goes on, after three it
// returns -1. With three, nothing is written, as the call has already given up.
TEST(ProcInterrupted, ReadRetriesTwice) {
  for (int interrupts : {2, 3}) {
    SCOPED_TRACE(interrupts);
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    char buf[16] = "";
    ssize_t n;
    {
      std::function<void()> rest = [&] { (void)!::write(fds[1], "data", 4); };
      Interrupter irq(interrupts, interrupts < 3 ? rest : nullptr);
      n = VLIBCProcRead(fds[0], buf, sizeof buf);
      int err = errno;
      if (n < 0) {
        EXPECT_EQ(err, EINTR);
      }
    }
    if (interrupts < 3) {
      EXPECT_EQ(std::string(buf, n > 0 ? n : 0), "data");
    } else {
      EXPECT_EQ(n, -1);
    }
    ::close(fds[0]);
    ::close(fds[1]);
  }
}

TEST(ProcFgets, EdgesAndBadParameters) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ASSERT_EQ(::write(fds[1], "abcdef\ntail", 11), 11);
  ::close(fds[1]);
  FILE* in = ::fdopen(fds[0], "r");
  char buf[5];
  EXPECT_STREQ(VLIBCProcFgets(buf, sizeof buf, in), "abcd");  // cut at size - 1
  EXPECT_STREQ(VLIBCProcFgets(buf, sizeof buf, in), "ef\n");
  EXPECT_STREQ(VLIBCProcFgets(buf, sizeof buf, in), "tail");  // last line without newline
  EXPECT_EQ(VLIBCProcFgets(buf, sizeof buf, in), nullptr);    // end of file
  // Size 1 has room for the terminator only, so the result is an empty string and not the null of
  // end of file.
  EXPECT_STREQ(VLIBCProcFgets(buf, 1, in), "");
  for (int size : {0, -1}) {
    ClearErr();
    EXPECT_EQ(VLIBCProcFgets(buf, size, in), nullptr);
    EXPECT_EQ(VLIBCErrGet(), VLIBC_ERR_BAD_PARAM);
  }
  ClearErr();
  EXPECT_EQ(VLIBCProcFgets(nullptr, 4, in), nullptr);
  EXPECT_EQ(VLIBCErrGet(), VLIBC_ERR_BAD_PARAM);
  std::fclose(in);
  ClearErr();
  EXPECT_EQ(VLIBCProcRead(-1, buf, 1), -1);
  EXPECT_EQ(VLIBCProcWrite(1, buf, 0), -1);
  EXPECT_EQ(VLIBCErrGet(), VLIBC_ERR_BAD_PARAM);
}

// Leading blanks and trailing text are accepted. Content without a number gives 0, while a missing
// file or a null path gives -1.
TEST_F(ProcTest, ReadUInt) {
  struct Case {
    const char* content;  // nullptr: no file
    int want;
  } cases[] = {{"42\n", 42}, {"  7 rest", 7}, {"abc", 0}, {"", 0}, {nullptr, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content ? c.content : "(missing)");
    root.Remove("/var/run/n");
    if (c.content) root.Write("/var/run/n", c.content);
    EXPECT_EQ(VLIBCFileReadUInt("/var/run/n"), c.want);
  }
  EXPECT_EQ(VLIBCFileReadUInt(nullptr), -1);
}

TEST_F(ProcTest, SignalByPidFile) {
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::pause();
    ::_exit(0);
  }
  root.Write("/var/run/envmd.pid", std::to_string(child) + "\n");
  EXPECT_EQ(VLIBCProcAlive(child), 1);
  EXPECT_EQ(VLIBCProcIsAliveByPidFile("/var/run/envmd.pid"), 1);
  EXPECT_EQ(VLIBCProcSignalByPidFile("/var/run/envmd.pid", SIGTERM), 0);
  int status = 0;
  // Reaps the child before the next checks, since until then its pid still exists as a zombie.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
  EXPECT_EQ(VLIBCProcAlive(child), 0);
  EXPECT_EQ(VLIBCProcIsAliveByPidFile("/var/run/envmd.pid"), 0);

  // Signal -1 is refused although the file holds a valid pid. Content that gives no positive pid
  // counts as a failure to open, and 2147483646, above the largest pid Linux hands out, gets as
  // far as the failing system call.
  struct Case {
    const char* content;  // nullptr: no file
    int sig;
    int wantErr;
  } cases[] = {{"1\n", -1, VLIBC_ERR_BAD_PARAM},
               {"0\n", 0, VLIBC_ERR_OPEN},
               {"junk", 0, VLIBC_ERR_OPEN},
               {nullptr, 0, VLIBC_ERR_OPEN},
               {"2147483646\n", 0, VLIBC_ERR_SYSCALL}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content ? c.content : "(missing)");
    root.Remove("/var/run/x.pid");
    if (c.content) root.Write("/var/run/x.pid", c.content);
    ClearErr();
    EXPECT_EQ(VLIBCProcSignalByPidFile("/var/run/x.pid", c.sig), -1);
    EXPECT_EQ(VLIBCErrGet(), c.wantErr);
  }
  ClearErr();
  EXPECT_EQ(VLIBCProcSignalByPidFile(nullptr, 0), -1);
  EXPECT_EQ(VLIBCErrGet(), VLIBC_ERR_BAD_PARAM);
  EXPECT_EQ(VLIBCProcAlive(::getpid()), 1);
  // 0 and negatives name process groups, not a process.
  EXPECT_EQ(VLIBCProcAlive(0), 0);
  EXPECT_EQ(VLIBCProcAlive(-1), 0);
}

TEST_F(ProcTest, PsFindsProcessesByName) {
  // A name no other process on the host carries.
  std::string name = "vxmps" + std::to_string(std::random_device{}() % 1000000) + "x";
  const std::string tool = "/bin/" + name;
  // Blocks on stdin, so the process lives until the test closes the write end.
  Stub(tool.c_str(), "read line");
  int fds[2];
  // Close-on-exec drops the child's copy of the write end; with it open the script would never see
  // end of file. dup2 clears the flag on descriptor 0.
  ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::dup2(fds[0], 0);
    std::string host = root.Host(tool);
    ::execl(host.c_str(), host.c_str(), nullptr);
    ::_exit(127);
  }
  ::close(fds[0]);
  pid_t pids[4] = {};
  // Until exec has happened the child still carries the test program's name, so the first lookups
  // may find nothing.
  EXPECT_TRUE(WaitFor([&] { return VLIBCProcPs(name.c_str(), pids, 4) == 1; }));
  EXPECT_EQ(pids[0], child);
  // A null array with size 0 only counts the matches, whereas a real array with size 0 is refused
  // further down.
  EXPECT_EQ(VLIBCProcPs(name.c_str(), nullptr, 0), 1);
  EXPECT_EQ(VLIBCProcIsProcAlive(name.c_str()), 1);
  ::close(fds[1]);
  ASSERT_EQ(::waitpid(child, nullptr, 0), child);
  EXPECT_EQ(VLIBCProcPs(name.c_str(), pids, 4), 0);
  EXPECT_EQ(VLIBCProcIsProcAlive(name.c_str()), 0);

  ClearErr();
  EXPECT_EQ(VLIBCProcPs(nullptr, pids, 4), -1);
  EXPECT_EQ(VLIBCErrGet(), VLIBC_ERR_BAD_PARAM);
  EXPECT_EQ(VLIBCProcPs(name.c_str(), pids, 0), -1);
  EXPECT_TRUE(vxm::test::Contains(root.SyslogLines(), "Bad parameters"));
  EXPECT_EQ(VLIBCProcIsProcAlive(nullptr), 0);
}

}  // namespace
