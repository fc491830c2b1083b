// The I/O kit: whole transfers and child waits that survive signals and
// short counts, the way back from a folder, and the replacement of a file.
#include "platform/io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/sys.h"
#include "support/child.h"
#include "support/root.h"

namespace {

using vxm::test::TestRoot;

std::atomic<int> gAlarms{0};
void CountAlarm(int) { gAlarms.fetch_add(1); }

// SIGALRM every millisecond, with a handler installed without SA_RESTART:
// every blocking call of this thread may come back with EINTR or a short
// count. Other threads started meanwhile do not take the signal.
class Interrupter {
 public:
  Interrupter() {
    struct sigaction sa {};
    sa.sa_handler = CountAlarm;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGALRM, &sa, &old_);
    struct itimerval t {};
    t.it_interval.tv_usec = 1000;
    t.it_value.tv_usec = 1000;
    ::setitimer(ITIMER_REAL, &t, nullptr);
  }
  ~Interrupter() {
    struct itimerval off {};
    ::setitimer(ITIMER_REAL, &off, nullptr);
    ::sigaction(SIGALRM, &old_, nullptr);
  }
  // Runs fn on a thread that never takes the alarm.
  static std::thread Beside(std::function<void()> fn) {
    sigset_t alarm, old;
    sigemptyset(&alarm);
    sigaddset(&alarm, SIGALRM);
    ::pthread_sigmask(SIG_BLOCK, &alarm, &old);
    std::thread t(std::move(fn));
    ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return t;
  }

 private:
  struct sigaction old_ {};
};

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

std::string Pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + i % 23);
  return s;
}

TEST(IoKit, TransfersSurviveSignalsAndShortCounts) {
  // A socket with a small buffer takes a large write in many pieces; the
  // far end is drained late and slowly, so the writer blocks (and is
  // interrupted) again and again. The reader blocks on an empty socket.
  struct Case {
    const char* what;
    bool interruptWriter;  // else the reader takes the signals
  } cases[] = {{"write", true}, {"read", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int sv[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
    vxm::UniqueFd a(sv[0]), b(sv[1]);
    int small = 4096;
    ::setsockopt(a.get(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    ::setsockopt(b.get(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    const std::string sent = Pattern(512 * 1024);
    std::string got(sent.size(), '\0');
    ssize_t read = -2;
    bool written = false;
    gAlarms = 0;
    {
      Interrupter alarms;
      // The writer's end goes with the write, so that a reader never waits
      // for bytes that a failed write will not send.
      auto write = [&] {
        written = vxm::io::WriteAll(a.get(), sent.data(), sent.size());
        a.reset();
      };
      std::function<void()> drain = [&] {
        Pause(20);
        read = vxm::io::ReadFull(b.get(), got.data(), got.size());
      };
      std::function<void()> lateWrite = [&] {
        Pause(20);
        write();
      };
      std::thread other = Interrupter::Beside(c.interruptWriter ? drain : lateWrite);
      if (c.interruptWriter)
        write();
      else
        read = vxm::io::ReadFull(b.get(), got.data(), got.size());
      other.join();
    }
    EXPECT_GT(gAlarms.load(), 0);
    EXPECT_TRUE(written);
    ASSERT_EQ(read, static_cast<ssize_t>(sent.size()));
    EXPECT_TRUE(got == sent);
  }
}

TEST(IoKit, ReadFullStopsAtTheEnd) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  vxm::UniqueFd in(fds[0]), out(fds[1]);
  ASSERT_TRUE(vxm::io::WriteAll(out.get(), "abc", 3));
  out.reset();
  char buf[8];
  EXPECT_EQ(vxm::io::ReadFull(in.get(), buf, sizeof buf), 3);
  EXPECT_EQ(vxm::io::ReadFull(in.get(), buf, sizeof buf), 0);
  EXPECT_EQ(vxm::io::ReadFull(-1, buf, sizeof buf), -1);
  EXPECT_FALSE(vxm::io::WriteAll(-1, "x", 1));
}

// The checksum lists sample a file at an offset: the offset of the file
// itself must not move, and a read that passes the end is short.
TEST(IoKit, ReadFullAtLeavesTheFileOffset) {
  const std::string path = ::testing::TempDir() + "/read_full_at";
  {
    vxm::UniqueFd out(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    ASSERT_TRUE(vxm::io::WriteAll(out.get(), "abcdef", 6));
  }
  vxm::UniqueFd in(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  ASSERT_TRUE(in);
  char buf[4] = {};
  EXPECT_EQ(vxm::io::ReadFullAt(in.get(), buf, 4, 1), 4);
  EXPECT_EQ(std::string(buf, 4), "bcde");
  EXPECT_EQ(vxm::io::ReadFullAt(in.get(), buf, 4, 4), 2);
  EXPECT_EQ(std::string(buf, 2), "ef");
  EXPECT_EQ(::lseek(in.get(), 0, SEEK_CUR), 0);
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  vxm::UniqueFd pin(fds[0]), pout(fds[1]);
  EXPECT_EQ(vxm::io::ReadFullAt(pin.get(), buf, 4, 0), -1);
  EXPECT_EQ(errno, ESPIPE);
  ::unlink(path.c_str());
}

TEST(IoKit, WaitChildSurvivesSignals) {
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    Pause(30);
    ::_exit(7);
  }
  int status = 0;
  gAlarms = 0;
  pid_t r;
  {
    Interrupter alarms;
    r = vxm::io::WaitChild(pid, &status);
  }
  EXPECT_GT(gAlarms.load(), 0);
  if (r != pid) ::waitpid(pid, nullptr, 0);
  ASSERT_EQ(r, pid);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 7);
}

class ScopedChdirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root.Mkdir("/start");
    root.Mkdir("/patch");
    ASSERT_EQ(vxm::sys::chdir("/start"), 0);
  }
  void TearDown() override { std::filesystem::current_path(home); }
  std::string Here() const { return vxm::sys::getcwd(); }
  const std::filesystem::path home = std::filesystem::current_path();
  TestRoot root;
};

TEST_F(ScopedChdirTest, ComesBack) {
  {
    vxm::io::ScopedChdir in("/patch");
    ASSERT_TRUE(in.entered());
    EXPECT_EQ(Here(), "/patch");
    {
      vxm::io::ScopedChdir deeper("/");
      EXPECT_EQ(Here(), "/");
    }
    EXPECT_EQ(Here(), "/patch");
  }
  EXPECT_EQ(Here(), "/start");

  // Held first, entered later, returned by hand.
  vxm::io::ScopedChdir later;
  ASSERT_TRUE(later.held());
  ASSERT_TRUE(later.Enter("/patch"));
  EXPECT_TRUE(later.Return());
  EXPECT_EQ(Here(), "/start");
  EXPECT_TRUE(later.Return());  // nothing left to undo
}

TEST_F(ScopedChdirTest, AMissingFolderIsNotEntered) {
  vxm::io::ScopedChdir in("/missing");
  EXPECT_FALSE(in.entered());
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(Here(), "/start");
  EXPECT_TRUE(in.Return());
  EXPECT_EQ(Here(), "/start");
}

TEST_F(ScopedChdirTest, SaysSoWhenTheFolderLeftIsGone) {
  vxm::io::ScopedChdir in("/patch");
  ASSERT_TRUE(in.entered());
  root.Remove("/start");
  errno = 0;
  EXPECT_FALSE(in.Return());
  EXPECT_EQ(errno, ENOENT);
}

// A folder holding the file to replace, and what else stands in it.
class ReplaceFileTest : public ::testing::Test {
 protected:
  static constexpr const char* kPath = "/etc/x.conf";
  void SetUp() override { root.Write(kPath, "old\n", 0644); }
  // Names in /etc other than the file and those a case put there itself.
  std::vector<std::string> Strays(const std::vector<std::string>& known = {}) const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(root.Host("/etc"))) {
      const std::string name = e.path().filename();
      if (name != "x.conf" && std::find(known.begin(), known.end(), name) == known.end())
        out.push_back(name);
    }
    return out;
  }
  struct stat Lstat(const char* path) const {
    struct stat st {};
    EXPECT_EQ(::lstat(root.Host(path).c_str(), &st), 0) << path;
    return st;
  }
  TestRoot root;
};

TEST_F(ReplaceFileTest, TakesThePlaceWholeWithWhatIsAsked) {
  using Options = vxm::io::ReplaceOptions;
  struct Case {
    const char* what;
    Options options;
    bool throughStream;
    mode_t mode;
    uid_t uid;
  } cases[] = {
      {"the full form, by descriptor", Options().Mode(0640), false, 0640, 0},
      {"no mode keeps the temporary file's own", Options().Unsynced(), true, 0600, 0},
      // Set-id bits survive only when the owner is changed first.
      {"owner and a set-id mode", Options().Mode(04750).Owner(2, 3), true, 04750, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.options.owner && ::geteuid() != 0) continue;  // only root gives files away
    root.Write(kPath, "old\n", 0644);
    {
      vxm::io::ReplaceFile file(kPath);
      ASSERT_TRUE(file);
      EXPECT_EQ(file.tempPath().rfind(std::string(kPath) + ".", 0), 0u) << file.tempPath();
      if (c.throughStream)
        ASSERT_GE(std::fputs("new\n", file.stream()), 0);
      else
        ASSERT_TRUE(vxm::io::WriteAll(file.fd(), "new\n", 4));
      EXPECT_EQ(root.Read(kPath), "old\n");  // nothing seen before the commit
      ASSERT_TRUE(file.Commit(c.options));
      EXPECT_EQ(file.failed(), vxm::io::ReplaceFile::Step::kNone);
    }
    EXPECT_EQ(root.Read(kPath), "new\n");
    const struct stat st = Lstat(kPath);
    EXPECT_EQ(st.st_mode & 07777, c.mode);
    EXPECT_EQ(st.st_uid, c.uid);
    EXPECT_TRUE(Strays().empty());
  }
}

// The whole form also tells which file it made: the emulation keeps what
// it read or saved last apart from a later replacement by the file's status.
TEST_F(ReplaceFileTest, AHostPathIsTakenAsItIs) {
  {
    vxm::io::ReplaceFile file(root.Host(kPath), vxm::io::PathKind::kHost);
    ASSERT_TRUE(file);
    ASSERT_TRUE(vxm::io::WriteAll(file.fd(), "new\n", 4));
    ASSERT_TRUE(file.Commit(vxm::io::ReplaceOptions().Mode(0644)));
  }
  EXPECT_EQ(root.Read(kPath), "new\n");
  struct stat written {};
  ASSERT_TRUE(vxm::io::ReplaceWhole(root.Host(kPath).c_str(), "whole\n", 6,
                                    vxm::io::ReplaceOptions().Mode(0644).Unsynced(), nullptr,
                                    vxm::io::PathKind::kHost, &written));
  EXPECT_EQ(root.Read(kPath), "whole\n");
  const struct stat st = Lstat(kPath);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  EXPECT_EQ(written.st_dev, st.st_dev);
  EXPECT_EQ(written.st_ino, st.st_ino);
  EXPECT_EQ(written.st_size, 6);
  EXPECT_TRUE(Strays().empty());
}

TEST_F(ReplaceFileTest, ALinkAtThePathIsReplacedNotFollowed) {
  struct Case {
    const char* what;
    int (*make)(const char* target, const char* link);
  } cases[] = {
      {"symbolic link", ::symlink},
      {"hard link", ::link},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    root.Remove(kPath);
    root.Write("/etc/target", "target\n");
    ASSERT_EQ(c.make(root.Host("/etc/target").c_str(), root.Host(kPath).c_str()), 0);
    ASSERT_TRUE(vxm::io::ReplaceWhole(kPath, "new\n", 4, vxm::io::ReplaceOptions().Mode(0644)));
    EXPECT_EQ(root.Read("/etc/target"), "target\n");
    EXPECT_EQ(root.Read(kPath), "new\n");
    const struct stat st = Lstat(kPath);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_nlink, 1u);
    EXPECT_TRUE(Strays({"target"}).empty());
  }
}

// Files may grow to 16 bytes at the most while it stands; a write past that
// fails with EFBIG instead of killing the process.
class SmallFileLimit {
 public:
  SmallFileLimit() {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    oldHandler_ = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old_;
    small.rlim_cur = 16;
    ::setrlimit(RLIMIT_FSIZE, &small);
  }
  ~SmallFileLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    ::signal(SIGXFSZ, oldHandler_);
  }

 private:
  struct rlimit old_ {};
  sighandler_t oldHandler_ = SIG_DFL;
};

TEST_F(ReplaceFileTest, OnEveryFailureTheOldStaysAndTheTemporaryGoes) {
  using Step = vxm::io::ReplaceFile::Step;
  const std::string big(64, 'n');
  const auto options = vxm::io::ReplaceOptions().Mode(0644);
  struct Case {
    const char* what;
    const char* path;
    std::function<bool(const char* path, Step* failed)> replace;
    Step step;
    int error;
  } cases[] = {
      {"whole content that does not fit", kPath,
       [&](const char* path, Step* failed) {
         SmallFileLimit limit;
         return vxm::io::ReplaceWhole(path, big.data(), big.size(), options, failed);
       },
       Step::kWrite, EFBIG},
      {"a stream whose writes failed", kPath,
       [&](const char* path, Step* failed) {
         vxm::io::ReplaceFile file(path);
         SmallFileLimit limit;
         std::fwrite(big.data(), 1, big.size(), file.stream());
         const bool ok = file.Commit(options);
         *failed = file.failed();
         return ok;
       },
       Step::kWrite, EFBIG},
      {"a folder stands at the path", "/etc/dir",
       [&](const char* path, Step* failed) {
         root.Write("/etc/dir/inside", "kept\n");
         return vxm::io::ReplaceWhole(path, "new\n", 4, options, failed);
       },
       Step::kRename, EISDIR},
      {"given up before the commit", kPath,
       [&](const char* path, Step* failed) {
         vxm::io::ReplaceFile file(path);
         EXPECT_TRUE(vxm::io::WriteAll(file.fd(), "new\n", 4));
         *failed = file.failed();
         return false;
       },
       Step::kNone, 0},
      {"no folder to make it in", "/missing/x.conf",
       [&](const char* path, Step* failed) {
         return vxm::io::ReplaceWhole(path, "new\n", 4, options, failed);
       },
       Step::kCreate, ENOENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Step failed = Step::kNone;
    errno = 0;
    EXPECT_FALSE(c.replace(c.path, &failed));
    EXPECT_EQ(failed, c.step);
    if (c.error) {
      EXPECT_EQ(errno, c.error);
    }
    EXPECT_EQ(root.Read(kPath), "old\n");
    EXPECT_TRUE(Strays({"dir"}).empty());
  }
  EXPECT_EQ(root.Read("/etc/dir/inside"), "kept\n");
}

TEST(HelperChild, IsReleasedAndReapedWhateverItDoes) {
  struct Case {
    const char* what;
    std::function<int(vxm::test::HelperChild::Link&)> body;
    bool killed;
  } cases[] = {
      {"waits for its release",
       [](vxm::test::HelperChild::Link& link) {
         link.Report('y');
         link.WaitRelease();
         return 0;
       },
       false},
      {"never listens",
       [](vxm::test::HelperChild::Link& link) {
         link.Report('y');
         for (;;) ::pause();
         return 0;
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pid_t pid;
    {
      vxm::test::HelperChild helper(c.body);
      ASSERT_TRUE(helper.started());
      pid = helper.pid();
      EXPECT_EQ(helper.NextReport(), 'y');
      // The scope ends as a failed assertion would end it.
    }
    // Reaped: no such child any more.
    EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
  }
  vxm::test::HelperChild quiet([](vxm::test::HelperChild::Link&) { return 3; });
  EXPECT_EQ(quiet.NextReport(), '\0');
  int status = quiet.Release();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3);
  EXPECT_EQ(quiet.Release(), -1);
}

// Wait is for a helper that ends by itself: it does not let the helper go.
TEST(HelperChild, WaitReapsWithoutReleasing) {
  vxm::test::HelperChild ends([](vxm::test::HelperChild::Link&) { return 5; });
  int status = ends.Wait(std::chrono::seconds(10));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 5) << status;
  EXPECT_EQ(ends.Wait(std::chrono::seconds(10)), -1);
  vxm::test::HelperChild held([](vxm::test::HelperChild::Link& link) {
    link.WaitRelease();
    return 0;
  });
  status = held.Wait(std::chrono::milliseconds(20));
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
}

}  // namespace
