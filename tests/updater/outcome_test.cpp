// The end of a run: which undo runs, what the backup folder becomes, the
// failure report and the final record.
#include "updater/outcome.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "platform/sys.h"
#include "support/root.h"
#include "updater/boot_device.h"
#include "updater/machine.h"
#include "updater/updater.h"
#include "updater/updater_globals.h"

namespace {

using updt_test::HasLine;
using vxm::test::TestRoot;

class Outcome : public testing::Test {
 protected:
  void SetUp() override {
    updt_test::MakeMachine(root_);
    UPDTResetSettings();
    std::snprintf(gszPatchDir, sizeof gszPatchDir, "%s", updt_test::kPatchDir);
    root_.Write(std::string(updt_test::kPatchDir) + "/b@ckup/mtd_zImage", "old image");
  }
  void TearDown() override { UPDTResetSettings(); }
  bool BackupKept() const { return root_.Exists(std::string(updt_test::kPatchDir) + "/b@ckup"); }
  std::string Log() const { return root_.Read("/var/log/vornupdate.log"); }

  TestRoot root_;
};

TEST_F(Outcome, Paths) {
  struct Case {
    const char* name;
    UPDTPhaseEnd end;
    int code;
    char stage;
    bool flashSkipped, fisRead, group;
    bool backupKept;
    const char* progress;
    const char* line;    // must appear
    const char* absent;  // must not appear
  };
  const Case cases[] = {
      {"success", UPDTPhaseEnd::kGoOn, 0, 'R', true, false, false, false, "R:0:      ", nullptr,
       "Failed to accomplish"},
      {"boot backup failed: no undo", UPDTPhaseEnd::kTail, 15, 'P', false, false, false, true,
       "P:-15:      ", "No need to reset reason for v.42218 ", "UPDTRollBack"},
      {"staging failed on noflashupdate", UPDTPhaseEnd::kRollback, 26, 'C', true, true, false,
       false, "C:-26:      ", "Failed to accomplish the update! (errno = 26)", "UPDTRollBack"},
      {"group update: no undo of the flash", UPDTPhaseEnd::kRollback, 26, 'C', false, true, true,
       false, "C:-26:      ", nullptr, "UPDTRollBack"},
      {"flash rollback failed keeps the backup", UPDTPhaseEnd::kRollback, 20, 'P', false, true,
       false, true, "P:-20:      ", "UPDTRollBack() fail", nullptr},
      {"code set at the finish", UPDTPhaseEnd::kGoOn, 21, 'R', true, false, false, false,
       "R:-21:      ", "Failed to accomplish the update! (errno = 21)", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    UPDTRun run;
    run.code = c.code;
    run.stage = c.stage;
    run.flashSkipped = c.flashSkipped;
    run.fisRead = c.fisRead;
    gblGroupUpdate = c.group;
    EXPECT_EQ(UPDTFinishRun(run, c.end), c.code);
    EXPECT_EQ(BackupKept(), c.backupKept);
    EXPECT_EQ(root_.Read("/tmp/update.progress"), c.progress);
    if (c.line) {
      EXPECT_TRUE(HasLine(root_, c.line));
    }
    if (c.absent) {
      EXPECT_FALSE(HasLine(root_, c.absent));
    }
    if (c.code != 0) {
      EXPECT_NE(Log().find("\tFailed to accomplish the update! (errno = " + std::to_string(c.code) +
                           ")\n"),
                std::string::npos);
    }
    root_.Remove("/.emu/syslog");
    root_.Remove("/tmp/update.progress");
  }
}

// On a machine with the eMMC setting that booted from its removable boot
// partition, the eMMC table was never filled: the rollback leaves it alone.
TEST_F(Outcome, RollbackWithoutEmmcFilesTouchesNoEmmc) {
  std::memset(gEmmcBootFileTable, 0, sizeof gEmmcBootFileTable);
  gblEmmcBoot = 1;
  root_.StubTool("/bin/mkdir");
  root_.StubTool("/bin/mount");
  UPDTRun run;
  run.Fail(26, 'C');
  run.fisRead = true;
  EXPECT_EQ(UPDTFinishRun(run, UPDTPhaseEnd::kRollback), 26);
  EXPECT_FALSE(HasLine(root_, "estoring ["));
  EXPECT_TRUE(root_.StubCalls("/bin/mount").empty());
}

TEST_F(Outcome, ReasonResetOnlyFromBuild7135) {
  updt_test::SetKey(root_, "/etc.defaults/VERSION", "buildnumber", "7135");
  UPDTRun run;
  run.Fail(12, 'A');
  EXPECT_EQ(UPDTFinishRun(run, UPDTPhaseEnd::kTail), 12);
  EXPECT_TRUE(HasLine(root_, "Start reset reason for v.7135 "));
  EXPECT_FALSE(HasLine(root_, "No need to reset reason"));
}

TEST_F(Outcome, UnreadableBuildNumber) {
  root_.Remove("/etc.defaults/VERSION");
  UPDTRun run;
  run.Fail(3, 'A');
  EXPECT_EQ(UPDTFinishRun(run, UPDTPhaseEnd::kTail), 3);
  EXPECT_TRUE(HasLine(root_, "Failed to get build number [0x"));
  EXPECT_TRUE(HasLine(root_, "No need to reset reason for v. "));
}

TEST_F(Outcome, DriverBufferReleasedOnlyAfterTheCall) {
  UPDTRun run;
  run.Fail(26, 'C');
  EXPECT_EQ(UPDTFinishRun(run, UPDTPhaseEnd::kTail), 26);
  EXPECT_FALSE(HasLine(root_, "fail to malloc mtd driver buffer"));

  // This kernel has no call 405: the failed release is logged, ENOSYS
  // changes neither the code nor the message file.
  UPDTRun taken;
  taken.driverBufferTaken = true;
  taken.Fail(26, 'C');
  EXPECT_EQ(UPDTFinishRun(taken, UPDTPhaseEnd::kTail), 26);
  EXPECT_TRUE(HasLine(root_, "fail to malloc mtd driver buffer, error = 38"));
  EXPECT_FALSE(root_.Exists("/tmp/update.message"));
}

TEST_F(Outcome, FailedReturnToTheSavedDirectory) {
  // The directory the run started in is gone when the tail goes back.
  struct Case {
    int code;
    char stage;
    int rc;
    const char* progress;
  };
  const Case cases[] = {{0, 'R', 2, "R:-2:      "}, {16, 'P', 16, "P:-16:      "}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    UPDTRun run;
    run.code = c.code;
    run.stage = c.stage;
    const std::filesystem::path home = std::filesystem::current_path();
    root_.Mkdir("/started");
    root_.Mkdir("/patch");
    ASSERT_EQ(vxm::sys::chdir("/started"), 0);
    ASSERT_TRUE(run.savedDir.emplace().held());
    ASSERT_TRUE(run.savedDir->Enter("/patch"));
    root_.Remove("/started");
    EXPECT_EQ(UPDTReleaseAndReport(run), c.rc);
    EXPECT_FALSE(run.savedDir);
    std::filesystem::current_path(home);
    EXPECT_EQ(root_.Read("/tmp/update.progress"), c.progress);
  }
}

}  // namespace
