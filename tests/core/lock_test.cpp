/*
 * Tests two interfaces whose locks must conflict with flock: a process-wide table whose entries
 * are taken and released by bit, and calls that lock one path and hand back a descriptor. LockTest
 * gives each test a root of its own, and platform paths go through Host before a plain system call
 * can use them. Table state is read straight from the entries, while the kernel's view is asked of
 * a second process: OthersCanLock tries a lock briefly and OtherHolder keeps one. The table
 * outlives a test, so TearDown drops the holds.
 */
#include "vlibc/lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>

#include "support/child.h"
#include "support/root.h"
#include "vlibc/errstate.h"

namespace {

using vxm::test::RunInChild;
using vxm::test::TestRoot;

constexpr unsigned kHost = VLIBC_LOCK_HOST;
constexpr unsigned kVornInfo = VLIBC_LOCK_VORNINFO;
constexpr int kSharedNb = VLIBC_LOCK_SH | VLIBC_LOCK_NB;
constexpr int kExclusiveNb = VLIBC_LOCK_EX | VLIBC_LOCK_NB;

std::string LockFile(const char* name) { return std::string(VLIBC_LOCK_DIR "/") + name; }

// The table ends with an entry whose bit is 0, and a bit that is not found yields that end entry.
// The result is a reference into the live table, so each call shows the state of that moment.
VLIBCFileLockEntry& Entry(unsigned bit) {
  VLIBCFileLockEntry* e = VLIBCFileLockTableGet();
  while (e->bit && e->bit != bit) ++e;
  return *e;
}

// Whether a process of its own could take the lock file now.
bool OthersCanLock(const std::string& hostPath, int operation) {
  // The child opens the file itself because a flock belongs to the open file description: an
  // inherited descriptor would share the parent's lock instead of competing with it. LOCK_NB stops
  // it from waiting, and what it gains goes when it exits. A failed open also reads as busy.
  return RunInChild([&]() -> std::string {
           int fd = ::open(hostPath.c_str(), O_RDONLY | O_CREAT, 0644);
           return fd >= 0 && ::flock(fd, operation | LOCK_NB) == 0 ? "" : "busy";
         }) == "";
}

// Another process holding a lock file until this object goes.
class OtherHolder {
 public:
  // The constructor waits for the holder's report, so the lock is in force before the test makes
  // its next call.
  OtherHolder(const std::string& hostPath, int operation)
      : holder_([&](vxm::test::HelperChild::Link& link) {
          vxm::UniqueFd fd(::open(hostPath.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644));
          link.Report(fd && ::flock(fd.get(), operation) == 0 ? '1' : '0');
          // fd stays in scope while the child waits here; closing it earlier would drop the lock.
          link.WaitRelease();
          return 0;
        }) {
    EXPECT_EQ(holder_.NextReport(), '1') << "the other process could not take " << hostPath;
  }

 private:
  vxm::test::HelperChild holder_;
};

double SecondsOf(const std::function<void()>& f) {
  auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

class LockTest : public ::testing::Test {
 protected:
  void SetUp() override { root_.Mkdir(VLIBC_LOCK_DIR); }
  void TearDown() override { VLIBCFileLockTableCloseAll(); }
  std::string Host(const char* name) const { return root_.Host(LockFile(name)); }

  TestRoot root_;
};

TEST_F(LockTest, NestedTakesNeedAsManyReleases) {
  ASSERT_EQ(VLIBCFileLock(kHost | kSharedNb, 5), 0);
  ASSERT_EQ(VLIBCFileLock(kHost | kSharedNb, 5), 0);
  EXPECT_EQ(Entry(kHost).count, 2);
  // An exec'd child must not inherit the lock descriptor.
  EXPECT_TRUE(::fcntl(fileno(Entry(kHost).stream), F_GETFD) & FD_CLOEXEC);

  EXPECT_EQ(VLIBCFileUnlock(kHost), 0);
  EXPECT_EQ(Entry(kHost).count, 1);
  // One release of two leaves the lock itself in place: an exclusive request from outside fails
  // while a shared one passes, which also shows that the hold is shared.
  EXPECT_FALSE(OthersCanLock(Host("lock_host"), LOCK_EX));
  EXPECT_TRUE(OthersCanLock(Host("lock_host"), LOCK_SH));

  EXPECT_EQ(VLIBCFileUnlock(kHost), 0);
  EXPECT_EQ(Entry(kHost).stream, nullptr);
  EXPECT_EQ(Entry(kHost).count, 0);
  EXPECT_TRUE(OthersCanLock(Host("lock_host"), LOCK_EX));
}

// An exclusive hold covers later requests of both kinds, but a shared hold is not raised to
// exclusive, even when nobody else has the file. The rows mix modes with and without VLIBC_LOCK_NB
// to show that the flag does not change the answer.
TEST_F(LockTest, HeldModeAgainstRequestedMode) {
  struct Case {
    int held, requested;
    bool granted;
  } cases[] = {
      {kSharedNb, kSharedNb, true},          {kSharedNb, kExclusiveNb, false},
      {VLIBC_LOCK_SH, VLIBC_LOCK_EX, false}, {VLIBC_LOCK_SH, kExclusiveNb, false},
      {kSharedNb, VLIBC_LOCK_EX, false},     {kExclusiveNb, kSharedNb, true},
      {kExclusiveNb, kExclusiveNb, true},    {VLIBC_LOCK_EX, VLIBC_LOCK_SH, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "held " << c.held << ", requested " << c.requested);
    ASSERT_EQ(VLIBCFileLock(kHost | c.held, 0), 0);
    int rc = 0;
    // A refusal comes at once, not after the timeout.
    EXPECT_LT(SecondsOf([&] { rc = VLIBCFileLock(kHost | c.requested, 5); }), 1.0);
    if (c.granted) {
      EXPECT_EQ(rc, 0);
      EXPECT_EQ(Entry(kHost).count, 2);
      VLIBCFileUnlock(kHost);
    } else {
      EXPECT_EQ(rc, -1);
      EXPECT_EQ(VLIBCErrGet(), VLIBC_ERR_LOCK_TIMEOUT);
      EXPECT_EQ(Entry(kHost).count, 1);
      EXPECT_TRUE(OthersCanLock(Host("lock_host"), LOCK_SH));
    }
    // The entry keeps the mode of the first take, its VLIBC_LOCK_NB bit included, whatever was
    // requested later.
    EXPECT_EQ(Entry(kHost).mode, c.held);
    VLIBCFileUnlock(kHost);
    EXPECT_EQ(Entry(kHost).stream, nullptr);
  }
}

TEST_F(LockTest, AnotherProcessHoldingExclusiveRunsOutTheTimeout) {
  ASSERT_EQ(VLIBCFileLockCheckDir(), 0);
  OtherHolder other(Host("lock_host"), LOCK_EX);
  struct Case {
    int timeout;
    double atLeast, below;
  } cases[] = {{1, 0.95, 3.0}, {0, 0.0, 0.3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "timeout " << c.timeout);
    int rc = 0;
    // The timeout decides how long this waits, even though the mode carries VLIBC_LOCK_NB.
    double s = SecondsOf([&] { rc = VLIBCFileLock(kHost | kExclusiveNb, c.timeout); });
    EXPECT_EQ(rc, -1);
    EXPECT_EQ(VLIBCErrGet(), VLIBC_ERR_LOCK_TIMEOUT);
    EXPECT_GE(s, c.atLeast);
    EXPECT_LT(s, c.below);
    EXPECT_EQ(Entry(kHost).stream, nullptr);
    EXPECT_EQ(Entry(kHost).count, 0);
  }
}

// A call for several bits is all or nothing. Only lock_host is blocked, so the free lock_vorninfo
// must come out of the failed call just as it went in: unheld the first time, held once the second
// time.
TEST_F(LockTest, FailedSetGivesBackWhatItTook) {
  ASSERT_EQ(VLIBCFileLockCheckDir(), 0);
  {
    OtherHolder other(Host("lock_host"), LOCK_EX);
    EXPECT_EQ(VLIBCFileLock(kHost | kVornInfo | kExclusiveNb, 0), -1);
    EXPECT_EQ(VLIBCErrGet(), VLIBC_ERR_LOCK_TIMEOUT);
    EXPECT_EQ(Entry(kVornInfo).stream, nullptr);
    EXPECT_EQ(Entry(kVornInfo).count, 0);
    EXPECT_TRUE(OthersCanLock(Host("lock_vorninfo"), LOCK_EX));
  }
  // Entries this thread already held keep their count after a failed set.
  ASSERT_EQ(VLIBCFileLock(kVornInfo | kExclusiveNb, 0), 0);
  {
    OtherHolder other(Host("lock_host"), LOCK_EX);
    EXPECT_EQ(VLIBCFileLock(kHost | kVornInfo | kExclusiveNb, 0), -1);
    // Count 1 rules out both a leaked extra hold, which would give 2, and a rollback that drops
    // the earlier one, which would give 0.
    EXPECT_EQ(Entry(kVornInfo).count, 1);
    EXPECT_FALSE(OthersCanLock(Host("lock_vorninfo"), LOCK_SH));
  }
}

TEST_F(LockTest, MissingLockFilesAreCreatedReadOnly) {
  ASSERT_EQ(VLIBCFileLock(kHost | kExclusiveNb, 0), 0);
  int files = 0;
  for (const VLIBCFileLockEntry* e = VLIBCFileLockTableGet(); e->bit; ++e, ++files) {
    struct stat st;
    ASSERT_EQ(::lstat(root_.Host(e->path).c_str(), &st), 0) << e->path;
    EXPECT_TRUE(S_ISREG(st.st_mode)) << e->path;
    EXPECT_EQ(st.st_mode & 07777, 0444u) << e->path;
  }
  EXPECT_EQ(files, VLIBC_LOCK_TABLE_SIZE);
  EXPECT_TRUE(root_.Exists(LockFile("lock_sshd_refernce")));

  // The folder itself is not made.
  VLIBCFileLockTableCloseAll();
  root_.Remove(VLIBC_LOCK_DIR);
  EXPECT_EQ(VLIBCFileLockCheckDir(), -1);
  EXPECT_EQ(VLIBCErrGet(), VLIBC_ERR_OPEN);
  EXPECT_EQ(VLIBCFileLock(kHost | kExclusiveNb, 0), -1);
  EXPECT_FALSE(root_.Exists(VLIBC_LOCK_DIR));
}

TEST_F(LockTest, LinkInPlaceOfLockFileIsNotFollowed) {
  struct Case {
    const char* what;
    // An existing target would show a write or mode change made through the link; a missing one
    // would show a file created through it.
    bool targetExists;
  } cases[] = {{"link to a file", true}, {"dangling link", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    root_.Remove("/etc/victim");
    if (c.targetExists) root_.Write("/etc/victim", "keep", 0600);
    root_.Remove(LockFile("lock_host"));
    ASSERT_EQ(::symlink(root_.Host("/etc/victim").c_str(), Host("lock_host").c_str()), 0);

    EXPECT_EQ(VLIBCFileLockCheckDir(), -1);
    EXPECT_EQ(VLIBCErrGet(), VLIBC_ERR_OPEN);
    EXPECT_EQ(VLIBCFileLock(kHost | kExclusiveNb, 0), -1);
    EXPECT_EQ(Entry(kHost).stream, nullptr);
    struct stat st;
    if (c.targetExists) {
      EXPECT_EQ(root_.Read("/etc/victim"), "keep");
      ASSERT_EQ(::stat(root_.Host("/etc/victim").c_str(), &st), 0);
      // Mode 0600 differs from the 0444 that lock files get, so a chmod through the link would be
      // noticed.
      EXPECT_EQ(st.st_mode & 07777, 0600u);
    } else {
      EXPECT_FALSE(root_.Exists("/etc/victim"));
    }
    ASSERT_EQ(::lstat(Host("lock_host").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
  }
}

// A fork shares the open file description, so the child may close its copy but must not unlock
// through it, which would release the parent's lock as well. Hence the last two checks in the
// parent.
TEST_F(LockTest, ForkedChildHoldsNoLockStreams) {
  ASSERT_EQ(VLIBCFileLock(kHost | kExclusiveNb, 0), 0);
  ASSERT_EQ(VLIBCFileLock(kHost | kExclusiveNb, 0), 0);
  const int parentFd = fileno(Entry(kHost).stream);
  // A plain fork: the child handler runs whoever forks.
  std::string child = RunInChild([&]() -> std::string {
    for (const VLIBCFileLockEntry* e = VLIBCFileLockTableGet(); e->bit; ++e)
      if (e->stream || e->count || e->mode) return std::string("entry left: ") + e->path;
    if (::fcntl(parentFd, F_GETFD) != -1) return "lock descriptor still open";
    // The parent's lock stays: the child cannot take it as its own.
    if (VLIBCFileLock(kHost | kExclusiveNb, 0) != -1) return "child took the parent's lock";
    return "";
  });
  EXPECT_EQ(child, "");
  EXPECT_EQ(Entry(kHost).count, 2);
  EXPECT_FALSE(OthersCanLock(Host("lock_host"), LOCK_SH));
}

TEST_F(LockTest, CloseAllDropsEveryHold) {
  ASSERT_EQ(VLIBCFileLock(kHost | kVornInfo | kSharedNb, 0), 0);
  ASSERT_EQ(VLIBCFileLock(kHost | kSharedNb, 0), 0);
  EXPECT_EQ(VLIBCFileLockTableCloseAll(), 0);
  EXPECT_EQ(Entry(kHost).stream, nullptr);
  EXPECT_EQ(Entry(kHost).count, 0);
  EXPECT_EQ(Entry(kVornInfo).stream, nullptr);
  EXPECT_TRUE(OthersCanLock(Host("lock_host"), LOCK_EX));
}

// These calls return 1 for success and 0 for failure, unlike the table calls, which return 0 and
// -1.
class LockByFileTest : public LockTest {
 protected:
  const char* path_ = "/tmp/tool.lock";
};

TEST_F(LockByFileTest, BadArgumentsAndOpenFailures) {
  int fd = -1;
  EXPECT_EQ(VLIBCFileLockTimeByFile(nullptr, 1, 0, &fd), 0);
  EXPECT_EQ(VLIBCErrGet(), VLIBC_ERR_BAD_PARAM);
  EXPECT_EQ(VLIBCFileLockTimeByFile(path_, 1, 0, nullptr), 0);
  EXPECT_EQ(VLIBCErrGet(), VLIBC_ERR_BAD_PARAM);
  EXPECT_EQ(VLIBCFileLockTimeByFile("/no/such/dir/x.lock", 1, 0, &fd), 0);
  EXPECT_EQ(VLIBCErrGet(), VLIBC_ERR_OPEN);
  EXPECT_EQ(fd, -1);

  root_.Write("/etc/victim", "keep", 0600);
  ASSERT_EQ(::symlink(root_.Host("/etc/victim").c_str(), root_.Host(path_).c_str()), 0);
  EXPECT_EQ(VLIBCFileLockTimeByFile(path_, 1, 0, &fd), 0);
  EXPECT_EQ(VLIBCErrGet(), VLIBC_ERR_OPEN);
  EXPECT_EQ(fd, -1);

  EXPECT_EQ(VLIBCFileUnlockByFile(-1), 0);
  EXPECT_EQ(VLIBCErrGet(), VLIBC_ERR_BAD_PARAM);
  // A closed number passes the range check and fails only at the unlock, hence a different error
  // from the one for -1.
  int closed = ::open("/dev/null", O_RDONLY);
  ::close(closed);
  EXPECT_EQ(VLIBCFileUnlockByFile(closed), 0);
  EXPECT_EQ(VLIBCErrGet(), VLIBC_ERR_UNLOCK);
}

TEST_F(LockByFileTest, LocksAndUnlocks) {
  int fd = -1;
  ASSERT_EQ(VLIBCFileLockTimeByFile(path_, 1, 0, &fd), 1);
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(::fcntl(fd, F_GETFD) & FD_CLOEXEC);
  struct stat st;
  ASSERT_EQ(::stat(root_.Host(path_).c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_FALSE(OthersCanLock(root_.Host(path_), LOCK_SH));
  EXPECT_EQ(VLIBCFileUnlockByFile(fd), 1);
  EXPECT_TRUE(OthersCanLock(root_.Host(path_), LOCK_EX));
}

TEST_F(LockByFileTest, HeldElsewhere) {
  // Shared beside shared succeeds at once, exclusive against shared fails at once with timeout 0,
  // and shared against exclusive fails only after its one second has run out.
  struct Case {
    int otherOp, exclusive, timeout;
    int result;
    double atLeast;
  } cases[] = {
      {LOCK_SH, 0, 0, 1, 0.0},
      {LOCK_SH, 1, 0, 0, 0.0},
      {LOCK_EX, 0, 1, 0, 0.95},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "other " << c.otherOp << ", exclusive " << c.exclusive);
    OtherHolder other(root_.Host(path_), c.otherOp);
    int fd = -1;
    int rc = 0;
    double s = SecondsOf([&] { rc = VLIBCFileLockTimeByFile(path_, c.exclusive, c.timeout, &fd); });
    EXPECT_EQ(rc, c.result);
    if (!c.result) {
      EXPECT_EQ(VLIBCErrGet(), VLIBC_ERR_LOCK_TIMEOUT);
    }
    EXPECT_GE(s, c.atLeast);
    EXPECT_LT(s, c.atLeast + 2.0);
    // The descriptor comes back after a failed lock too, for the caller to release.
    ASSERT_GE(fd, 0);
    EXPECT_EQ(VLIBCFileUnlockByFile(fd), 1);
  }
}

}  // namespace
