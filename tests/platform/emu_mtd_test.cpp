#include <fcntl.h>
#include <gtest/gtest.h>
#include <mtd/mtd-user.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/flash.h"
#include "platform/sys.h"
#include "support/flash.h"
#include "support/root.h"

namespace {

using vxm::test::FisDirectory;
using vxm::test::FisRecord;
using vxm::test::FlashKey;
using vxm::test::MakeFlash;
using vxm::test::SetFlashKey;
using vxm::test::TestRoot;

constexpr uint32_t kE = 0x1000;
constexpr const char* kDev = "/dev/mtd1";

class Flash : public ::testing::Test {
 protected:
  void SetUp() override { MakeFlash(root, kDev, 4 * kE, kE, std::string(4 * kE, 'A')); }
  void TearDown() override {
    if (fd >= 0) ::close(fd);
  }
  int Open(int flags = O_RDWR) {
    if (fd >= 0) ::close(fd);
    fd = vxm::sys::open(kDev, flags | O_CLOEXEC);
    return fd;
  }
  int Request(unsigned long request, uint32_t start, uint32_t len) {
    erase_info_user e{start, len};
    return vxm::sys::ioctl(fd, request, &e);
  }
  std::string Bytes() { return root.Read(kDev); }
  ssize_t WriteAt(off_t at, const std::string& data) {
    ::lseek(fd, at, SEEK_SET);
    return vxm::sys::write(fd, data.data(), data.size());
  }

  TestRoot root;
  int fd = -1;
};

TEST_F(Flash, InfoComesFromTheDescription) {
  SetFlashKey(root, kDev, "size", "0x8000");
  ASSERT_GE(Open(O_RDONLY), 0);
  mtd_info_user info{};
  ASSERT_EQ(vxm::sys::ioctl(fd, MEMGETINFO, &info), 0);
  EXPECT_EQ(info.type, MTD_NORFLASH);
  EXPECT_EQ(info.size, 0x8000u);  // not the file's 0x4000
  EXPECT_EQ(info.erasesize, kE);
}

TEST_F(Flash, FileWithoutDescriptionIsNoFlash) {
  root.Write("/dev/mtd7", "x");
  int other = vxm::sys::open("/dev/mtd7", O_RDONLY | O_CLOEXEC);
  mtd_info_user info{};
  errno = 0;
  EXPECT_EQ(vxm::sys::ioctl(other, MEMGETINFO, &info), -1);
  EXPECT_EQ(errno, ENOTTY);
  ::close(other);
}

TEST_F(Flash, EraseChecksAlignmentAndRange) {
  struct Case {
    uint32_t start, len;
    int err;
  };
  const Case cases[] = {
      {0, 4 * kE, 0},
      {kE, kE, 0},
      {1, kE, EINVAL},
      {0, kE + 1, EINVAL},
      {4 * kE, kE, EINVAL},
      {3 * kE, 2 * kE, EINVAL},
      {kE, 0xFFFFF000u, EINVAL},  // start + length wraps in 32 bits
  };
  ASSERT_GE(Open(), 0);
  for (const auto& c : cases) {
    errno = 0;
    int rc = Request(MEMERASE, c.start, c.len);
    EXPECT_EQ(rc, c.err ? -1 : 0) << c.start << "+" << c.len;
    if (c.err) {
      EXPECT_EQ(errno, c.err) << c.start << "+" << c.len;
    }
  }
}

TEST_F(Flash, EraseFillsTheRangeWithFF) {
  ASSERT_GE(Open(), 0);
  ASSERT_EQ(Request(MEMERASE, kE, 2 * kE), 0);
  std::string b = Bytes();
  EXPECT_EQ(b.substr(0, kE), std::string(kE, 'A'));
  EXPECT_EQ(b.substr(kE, 2 * kE), std::string(2 * kE, '\xFF'));
  EXPECT_EQ(b.substr(3 * kE), std::string(kE, 'A'));
}

TEST_F(Flash, LockedBlocksRefuseEraseAndWrite) {
  ASSERT_GE(Open(), 0);
  ASSERT_EQ(Request(MEMLOCK, kE, kE), 0);
  EXPECT_EQ(FlashKey(root, kDev, "locked"), "0100");  // the next process sees it too
  errno = 0;
  EXPECT_EQ(Request(MEMERASE, 0, 4 * kE), -1);
  EXPECT_EQ(errno, EROFS);
  EXPECT_EQ(Bytes(), std::string(4 * kE, 'A'));  // nothing erased
  errno = 0;
  EXPECT_EQ(WriteAt(kE + 5, "x"), -1);
  EXPECT_EQ(errno, EROFS);
  EXPECT_EQ(Request(MEMERASE, 2 * kE, kE), 0);  // other blocks still erase

  ASSERT_EQ(Request(MEMUNLOCK, 0, 4 * kE), 0);
  EXPECT_EQ(Request(MEMERASE, 0, 4 * kE), 0);
  errno = 0;
  EXPECT_EQ(Request(MEMLOCK, 4 * kE, kE), -1);
  EXPECT_EQ(errno, EINVAL);
}

TEST_F(Flash, WriteCanOnlyClearBits) {
  ASSERT_GE(Open(), 0);
  ASSERT_EQ(Request(MEMERASE, 0, kE), 0);
  ASSERT_EQ(WriteAt(0, "\xF0\xF0"), 2);
  ASSERT_EQ(WriteAt(0, "\x0F\xFF"), 2);  // over unerased bytes
  EXPECT_EQ(Bytes().substr(0, 3), std::string("\x00\xF0\xFF", 3));
  ASSERT_EQ(WriteAt(kE, "B"), 1);  // 'A' & 'B' = '@'
  EXPECT_EQ(Bytes()[kE], '@');
  EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), kE + 1);
  // A writer that holds the device write-only gets the same rule.
  ASSERT_GE(Open(O_WRONLY), 0);
  ASSERT_EQ(WriteAt(kE + 1, "B"), 1);
  EXPECT_EQ(Bytes()[kE + 1], '@');
}

TEST_F(Flash, WriteStopsAtTheEndOfTheDevice) {
  ASSERT_GE(Open(), 0);
  EXPECT_EQ(WriteAt(4 * kE - 2, "xyz"), 2);
  errno = 0;
  EXPECT_EQ(WriteAt(4 * kE, "x"), -1);
  EXPECT_EQ(errno, ENOSPC);
  EXPECT_EQ(Bytes().size(), 4 * kE);
}

TEST_F(Flash, FaultKnobs) {
  // An erase that meets the bad block fails after erasing the blocks before it.
  SetFlashKey(root, kDev, "fail_erase_at", "0x2010");
  ASSERT_GE(Open(), 0);
  errno = 0;
  EXPECT_EQ(Request(MEMERASE, 0, 4 * kE), -1);
  EXPECT_EQ(errno, EIO);
  std::string b = Bytes();
  EXPECT_EQ(b.substr(0, 2 * kE), std::string(2 * kE, '\xFF'));
  EXPECT_EQ(b.substr(2 * kE), std::string(2 * kE, 'A'));
  EXPECT_EQ(Request(MEMERASE, 0, 2 * kE), 0);

  // The first write over the byte corrupts it; the next one does not.
  SetFlashKey(root, kDev, "corrupt_at", "0x10");
  SetFlashKey(root, kDev, "corrupt_times", "1");
  ASSERT_EQ(WriteAt(0, std::string(32, '\x55')), 32);
  EXPECT_NE(Bytes()[0x10], '\x55');
  EXPECT_EQ(Bytes()[0x11], '\x55');
  ASSERT_EQ(Request(MEMERASE, 0, kE), 0);
  ASSERT_EQ(WriteAt(0, std::string(32, '\x55')), 32);
  EXPECT_EQ(Bytes()[0x10], '\x55');

  // Writes fail once the count is reached (two writes done above).
  SetFlashKey(root, kDev, "fail_write_after", "3");
  EXPECT_EQ(WriteAt(kE, "z"), 1);
  errno = 0;
  EXPECT_EQ(WriteAt(kE, "z"), -1);
  EXPECT_EQ(errno, EIO);
  EXPECT_EQ(FlashKey(root, kDev, "writes"), "3");
}

TEST_F(Flash, SetPartitionSizeResizesTheDevice) {
  ASSERT_GE(Open(), 0);
  vxm::flash::PartitionSizeRecord r{0x20000, 6 * kE};
  ASSERT_EQ(vxm::sys::ioctl(fd, vxm::flash::kSetPartitionSize, &r), 0);
  EXPECT_EQ(FlashKey(root, kDev, "offset"), "0x20000");
  mtd_info_user info{};
  ASSERT_EQ(vxm::sys::ioctl(fd, MEMGETINFO, &info), 0);
  EXPECT_EQ(info.size, 6 * kE);
  std::string b = Bytes();
  ASSERT_EQ(b.size(), 6 * kE);
  EXPECT_EQ(b.substr(4 * kE), std::string(2 * kE, '\0'));  // not erased yet

  r = {0, 3 * kE};
  ASSERT_EQ(vxm::sys::ioctl(fd, vxm::flash::kSetPartitionSize, &r), 0);
  EXPECT_EQ(Bytes().size(), 3 * kE);
  for (auto bad : {vxm::flash::PartitionSizeRecord{0, kE + 1}, {1, kE}, {0, 0}}) {
    errno = 0;
    EXPECT_EQ(vxm::sys::ioctl(fd, vxm::flash::kSetPartitionSize, &bad), -1);
    EXPECT_EQ(errno, EINVAL);
  }
}

TEST_F(Flash, SetFisEntryRewritesTheNamedRecord) {
  const char* fis = "/dev/mtd5";
  std::vector<FisRecord> recs = {{"RedBoot", 0, 0x4000, 0x1000},
                                 {"ABCDEFGHIJKLMNOPQR", 0x4000, 0x4000, 0x10},  // 16 bytes kept
                                 {"zImage", 0x8000, 0x4000, 0x20}};
  MakeFlash(root, fis, 4 * kE, kE, FisDirectory(recs));
  int f = vxm::sys::open(fis, O_RDWR | O_CLOEXEC);
  ASSERT_GE(f, 0);
  vxm::flash::FisEntryRecord e{};
  std::strcpy(e.name, "ZIMAGE");
  e.address = 0x9000;
  e.size = 0x5000;
  e.datalen = 0x1234;
  ASSERT_EQ(vxm::sys::ioctl(f, vxm::flash::kSetFisEntry, &e), 0);
  recs[2] = {"zImage", 0x9000, 0x5000, 0x1234};
  std::string want = FisDirectory(recs);
  EXPECT_EQ(root.Read(fis).substr(0, want.size()), want);

  std::memset(e.name, 0, sizeof e.name);
  std::memcpy(e.name, "ABCDEFGHIJKLMNO", 15);  // 15 of the 16 bytes: another name
  errno = 0;
  EXPECT_EQ(vxm::sys::ioctl(f, vxm::flash::kSetFisEntry, &e), -1);
  EXPECT_EQ(errno, ENOENT);
  ::close(f);
}

// The description is replaced whole: a reader at any moment, and a writer
// killed at any moment, leave a description that still makes the device a
// flash (one cut to nothing would make it a plain file for every later run).
TEST_F(Flash, DescriptionIsNeverSeenHalfSaved) {
  const std::string desc = "/.emu/mtd1";
  // A knob on the count: every write saves the description.
  SetFlashKey(root, kDev, "fail_write_after", "4000000000");
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE(round);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int f = vxm::sys::open(kDev, O_WRONLY | O_CLOEXEC);
      for (;;) {
        ::lseek(f, 0, SEEK_SET);
        if (vxm::sys::write(f, "A", 1) != 1) ::_exit(1);
      }
    }
    // Until the writer has saved once, then while it goes on.
    for (int i = 0; i < 20000 && root.Read(desc).find("writes=") == std::string::npos; ++i)
      ::usleep(50);
    int seen = 0, whole = 0;
    for (int i = 0; i < 200 + 50 * round; ++i) {
      std::string text = root.Read(desc);
      ++seen;
      if (text.starts_with("type=nor\n") && text.find("\nerasesize=") != std::string::npos &&
          text.ends_with("\n"))
        ++whole;
    }
    ::kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself";
    EXPECT_EQ(whole, seen);
    ASSERT_GE(Open(O_RDONLY), 0);
    mtd_info_user info{};
    EXPECT_EQ(vxm::sys::ioctl(fd, MEMGETINFO, &info), 0);
    EXPECT_EQ(info.size, 4 * kE);
    EXPECT_NE(FlashKey(root, kDev, "writes"), "");
  }
}

// Requests that change no value leave the file alone; a later change by
// someone else is seen on a descriptor that stays open.
TEST_F(Flash, DescriptionIsSavedOnlyWhenAValueChanges) {
  ASSERT_GE(Open(), 0);
  struct stat before {
  }, after{};
  ASSERT_EQ(::stat(root.Host("/.emu/mtd1").c_str(), &before), 0);
  mtd_info_user info{};
  ASSERT_EQ(vxm::sys::ioctl(fd, MEMGETINFO, &info), 0);
  ASSERT_EQ(Request(MEMERASE, 0, kE), 0);
  ASSERT_EQ(::stat(root.Host("/.emu/mtd1").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  ASSERT_EQ(Request(MEMLOCK, 0, kE), 0);
  ASSERT_EQ(::stat(root.Host("/.emu/mtd1").c_str(), &before), 0);
  EXPECT_NE(after.st_ino, before.st_ino);
  ASSERT_EQ(Request(MEMLOCK, 0, kE), 0);  // already locked
  ASSERT_EQ(::stat(root.Host("/.emu/mtd1").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  SetFlashKey(root, kDev, "locked", "0000");
  EXPECT_EQ(WriteAt(0, "z"), 1);
  // The count alone waits for the end of the process.
  ASSERT_EQ(::stat(root.Host("/.emu/mtd1").c_str(), &before), 0);
  EXPECT_EQ(WriteAt(1, "z"), 1);
  ASSERT_EQ(::stat(root.Host("/.emu/mtd1").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(FlashKey(root, kDev, "writes"), "");
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // A child that ends normally saves its own writes, not its parent's.
    bool ok = WriteAt(2, "z") == 1 && WriteAt(3, "z") == 1;
    std::exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(FlashKey(root, kDev, "writes"), "2");
  // The child's count is read before this process adds its own: two
  // writes here, two in the child, two more here.
  EXPECT_EQ(WriteAt(4, "z"), 1);
  SetFlashKey(root, kDev, "fail_write_after", "99");
  EXPECT_EQ(WriteAt(5, "z"), 1);
  EXPECT_EQ(FlashKey(root, kDev, "writes"), "6");
}

}  // namespace
