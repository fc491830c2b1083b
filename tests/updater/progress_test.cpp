// The progress record, the message file and the update log.
#include "updater/progress.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <regex>
#include <string>

#include "platform/io.h"
#include "support/child.h"
#include "support/root.h"
#include "updater/staging_fixture.h"

namespace {

using vxm::test::TestRoot;

TEST(Progress, RecordBytes) {
  struct Case {
    char stage;
    int percent;
    const char* before;  // earlier file content, nullptr: no file
    const char* after;
  };
  const Case cases[] = {
      {'P', 250, nullptr, "P:100:      "},      {'P', 100, nullptr, "P:100:      "},
      {'A', -21, nullptr, "A:-21:      "},      {'C', 0, "P:100:      ", "C:0:        "},
      {'R', 0, "C:100:      ", "R:0:        "}, {'C', 70, "C:5:      ", "C:70:      "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.after);
    TestRoot root;
    if (c.before) root.Write(kUPDTProgressFile, c.before);
    EXPECT_EQ(UPDTProgressWrite(c.stage, c.percent), 0);
    EXPECT_EQ(root.Read(kUPDTProgressFile), c.after);
  }
}

// A link planted in /tmp neither receives the record (a hard link would
// hand it to its other name) nor keeps the run from writing one.
TEST(Progress, ALinkInPlaceOfTheFileGivesWay) {
  struct Case {
    const char* name;
    bool hard;
  };
  const Case cases[] = {{"symbolic link", false}, {"hard link", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestRoot root;
    root.Write("/etc/shadow", "secret");
    for (const char* file : {kUPDTProgressFile, kUPDTMessageFile}) {
      const std::string target = root.Host("/etc/shadow"), at = root.Host(file);
      ASSERT_EQ(c.hard ? ::link(target.c_str(), at.c_str()) : ::symlink(target.c_str(), at.c_str()),
                0);
    }
    EXPECT_EQ(UPDTProgressWrite('C', 10), 0);
    EXPECT_EQ(UPDTSetMessage("extramsg", "x"), 0);
    EXPECT_EQ(root.Read("/etc/shadow"), "secret");
    EXPECT_EQ(root.Read(kUPDTProgressFile), "C:10:      ");
    EXPECT_EQ(root.Read(kUPDTMessageFile), "extramsg=\"x\"");
    for (const char* file : {kUPDTProgressFile, kUPDTMessageFile}) {
      struct stat st;
      ASSERT_EQ(::lstat(root.Host(file).c_str(), &st), 0);
      EXPECT_TRUE(S_ISREG(st.st_mode));
      EXPECT_EQ(st.st_nlink, 1u);
    }
  }
}

// A FIFO planted in /tmp and kept full by its planter does not hold the
// run up: the record is dropped, as when the lock is held.
TEST(Progress, AFullFifoInPlaceOfTheFileDropsTheRecord) {
  TestRoot root;
  const std::string fifo = root.Host(kUPDTProgressFile);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
  vxm::test::HelperChild planter([&](vxm::test::HelperChild::Link& link) {
    vxm::UniqueFd fd(::open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
    const char fill[512] = {};
    while (fd && ::write(fd.get(), fill, sizeof fill) > 0) {
    }
    link.Report(fd ? 'y' : 'n');
    link.WaitRelease();
    return 0;
  });
  ASSERT_TRUE(planter.started());
  ASSERT_EQ(planter.NextReport(), 'y');
  EXPECT_EQ(vxm::test::RunInChild(
                [] {
                  int rc = UPDTProgressWrite('P', 10);
                  return rc == -3 ? std::string() : "returned " + std::to_string(rc);
                },
                std::chrono::seconds(10)),
            "");
}

// The flash copy asks for a record every block: an unchanged record is
// written once, unless the file was changed or removed since. The outcome's
// record is written whatever came before it.
TEST(Progress, UnchangedRecordIsNotWrittenAgain) {
  {
    TestRoot root;
    updt_test::ProgressPipe progress(root);
    for (int percent : {50, 50, 51, 51, 51, 50}) EXPECT_EQ(UPDTProgressWrite('P', percent), 0);
    EXPECT_EQ(UPDTProgressWrite('C', 50), 0);
    EXPECT_EQ(UPDTProgressWriteAlways('C', 50), 0);
    EXPECT_EQ(UPDTProgressWrite('C', 50), 0);
    EXPECT_EQ(progress.Records(), "P:50:      P:51:      P:50:      C:50:      C:50:      ");
  }
  struct Case {
    const char* name;
    std::function<void(const TestRoot&)> meddle;
  };
  for (const Case& c : {
           Case{"file rewritten by another writer",
                [](const TestRoot& r) { r.Write(kUPDTProgressFile, "X"); }},
           Case{"file removed", [](const TestRoot& r) { r.Remove(kUPDTProgressFile); }},
       }) {
    SCOPED_TRACE(c.name);
    TestRoot root;
    EXPECT_EQ(UPDTProgressWrite('P', 70), 0);
    c.meddle(root);
    EXPECT_EQ(UPDTProgressWrite('P', 70), 0);
    EXPECT_EQ(root.Read(kUPDTProgressFile), "P:70:      ");
  }
}

TEST(Progress, LockHeldByAnotherProcess) {
  TestRoot root;
  root.Write(kUPDTProgressFile, "A:10:      ");
  const std::string file = root.Host(kUPDTProgressFile);
  vxm::test::HelperChild holder([&](vxm::test::HelperChild::Link& link) {
    vxm::UniqueFd fd(::open(file.c_str(), O_RDWR | O_CLOEXEC));
    link.Report(fd && ::flock(fd.get(), LOCK_EX) == 0 ? 'y' : 'n');
    link.WaitRelease();
    return 0;
  });
  ASSERT_TRUE(holder.started());
  ASSERT_EQ(holder.NextReport(), 'y');
  // 21 tries, then the record is dropped.
  EXPECT_EQ(UPDTProgressWrite('P', 50), -2);
  EXPECT_EQ(UPDTWriteLockedFile(kUPDTProgressFile, "X", 0), -2);
  EXPECT_EQ(root.Read(kUPDTProgressFile), "A:10:      ");
  EXPECT_EQ(holder.Release(), 0);
  EXPECT_EQ(UPDTProgressWrite('P', 50), 0);
  EXPECT_EQ(root.Read(kUPDTProgressFile), "P:50:      ");
}

TEST(Progress, UnopenableFile) {
  TestRoot root;
  root.Mkdir(kUPDTProgressFile);
  EXPECT_EQ(UPDTProgressWrite('C', 1), -1);
}

TEST(Message, KeyValueAtTheStartWithoutNewline) {
  TestRoot root;
  EXPECT_EQ(UPDTSetMessage("extramsg", "Please reboot"), 0);
  EXPECT_EQ(root.Read(kUPDTMessageFile), "extramsg=\"Please reboot\"");
  EXPECT_EQ(UPDTSetExtraMsg("updater_util", "two words"), 1);
  EXPECT_EQ(root.Read(kUPDTMessageFile), "extramsg=\"two words\"\n");
}

TEST(UpdateLog, TimeStampedLines) {
  TestRoot root;
  UPDTLogWrite("first");
  UPDTLogWrite(nullptr);
  UPDTLogWrite("second line");
  std::string log = root.Read(kUPDTLogFile);
  std::regex line(
      "\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d\tfirst\n"
      "\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d\tsecond line\n");
  EXPECT_TRUE(std::regex_match(log, line)) << log;
}

// A link planted at the log never receives the run's lines: a symbolic
// link is refused, a hard link gives way to a new log.
TEST(UpdateLog, ALinkInPlaceOfTheLogGetsNoLines) {
  struct Case {
    const char* name;
    bool hard;
    bool logged;  // the line lands in a log of our own
  };
  for (const Case& c : {Case{"symbolic link", false, false}, Case{"hard link", true, true}}) {
    SCOPED_TRACE(c.name);
    TestRoot root;
    root.Write("/etc/shadow", "secret\n");
    root.Mkdir("/var/log");
    const std::string target = root.Host("/etc/shadow"), at = root.Host(kUPDTLogFile);
    ASSERT_EQ(c.hard ? ::link(target.c_str(), at.c_str()) : ::symlink(target.c_str(), at.c_str()),
              0);
    UPDTLogWrite("first");
    EXPECT_EQ(root.Read("/etc/shadow"), "secret\n");
    struct stat st;
    ASSERT_EQ(::lstat(at.c_str(), &st), 0);
    EXPECT_EQ(S_ISREG(st.st_mode), c.logged);
    if (c.logged) {
      EXPECT_EQ(st.st_nlink, 1u);
      EXPECT_TRUE(root.Read(kUPDTLogFile).ends_with("\tfirst\n"));
    }
  }
}

}  // namespace
