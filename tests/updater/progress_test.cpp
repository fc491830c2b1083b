// The progress record, the message file and the update log.
#include "updater/progress.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <regex>
#include <string>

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

// The flash copy asks for a record every block: an unchanged record is
// written once, unless the file was changed or removed since.
TEST(Progress, UnchangedRecordIsNotWrittenAgain) {
  {
    TestRoot root;
    updt_test::ProgressPipe progress(root);
    for (int percent : {50, 50, 51, 51, 51, 50}) EXPECT_EQ(UPDTProgressWrite('P', percent), 0);
    EXPECT_EQ(UPDTProgressWrite('C', 50), 0);
    EXPECT_EQ(progress.Records(), "P:50:      P:51:      P:50:      C:50:      ");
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

TEST(Progress, RefusesALinkInPlaceOfTheFile) {
  TestRoot root;
  root.Write("/etc/shadow", "secret");
  ASSERT_EQ(::symlink(root.Host("/etc/shadow").c_str(), root.Host(kUPDTProgressFile).c_str()), 0);
  ASSERT_EQ(::symlink(root.Host("/etc/shadow").c_str(), root.Host(kUPDTMessageFile).c_str()), 0);
  EXPECT_EQ(UPDTProgressWrite('C', 10), -1);
  EXPECT_EQ(UPDTSetMessage("extramsg", "x"), -1);
  EXPECT_EQ(root.Read("/etc/shadow"), "secret");
}

TEST(Progress, LockHeldByAnotherProcess) {
  TestRoot root;
  root.Write(kUPDTProgressFile, "A:10:      ");
  int ready[2], release[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(release), 0);
  pid_t pid = ::fork();
  if (pid == 0) {
    int fd = ::open(root.Host(kUPDTProgressFile).c_str(), O_RDWR);
    char c = (fd >= 0 && ::flock(fd, LOCK_EX) == 0) ? 'y' : 'n';
    (void)!::write(ready[1], &c, 1);
    (void)!::read(release[0], &c, 1);
    ::_exit(0);
  }
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');
  // 21 tries, then the record is dropped.
  EXPECT_EQ(UPDTProgressWrite('P', 50), -2);
  EXPECT_EQ(UPDTWriteLockedFile(kUPDTProgressFile, "X", 0), -2);
  EXPECT_EQ(root.Read(kUPDTProgressFile), "A:10:      ");
  (void)!::write(release[1], "x", 1);
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_EQ(UPDTProgressWrite('P', 50), 0);
  EXPECT_EQ(root.Read(kUPDTProgressFile), "P:50:      ");
  for (int fd : {ready[0], ready[1], release[0], release[1]}) ::close(fd);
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

}  // namespace
