// The I/O kit: whole transfers and child waits that survive signals and
// short counts, and the way back from a folder.
#include "platform/io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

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

}  // namespace
