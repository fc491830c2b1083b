// The updater binary on a sample machine: a group update from start to
// outcome, and a failure in each phase the driver itself runs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/root.h"
#include "updater/machine.h"
#include "updater/staging_fixture.h"

namespace {

using updt_test::HasLine;
using updt_test::kPatchDir;
using updt_test::ProgressPipe;
using vxm::test::RunUpdater;
using vxm::test::TestRoot;

const char* const kSuccess =
    "Congratulations!! The update has been completed!! Do configupdate when next bootup.";

std::string InPatch(const std::string& name) { return std::string(kPatchDir) + "/" + name; }

TEST(Update, GroupUpdateFromStartToOutcome) {
  struct Case {
    std::vector<std::string> args;
    const char* records;
  };
  const Case cases[] = {
      {{"-g"}, "C:0:      C:100:      R:0:      R:0:      "},
      {{"-g", "-s"}, "C:0:      C:100:      S:0:      S:0:      "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.records);
    TestRoot root;
    updt_test::MakeMachine(root);
    root.StubTool(InPatch("updater_manutil"));
    root.Write(InPatch("b@ckup/mtd_zImage"), "old image");
    ProgressPipe progress(root);

    vxm::test::UpdaterRun run = RunUpdater(root, c.args);
    EXPECT_EQ(run.rc, 0) << run.err;
    EXPECT_EQ(progress.Records(), c.records);
    std::string log = root.Read("/var/log/vornupdate.log");
    size_t start = log.find("\tStart of the update...\n");
    size_t end = log.find(std::string("\t") + kSuccess + "\n");
    EXPECT_NE(start, std::string::npos);
    EXPECT_NE(end, std::string::npos);
    EXPECT_LT(start, end);
    EXPECT_EQ(log.find("Failed to accomplish"), std::string::npos);
    EXPECT_TRUE(HasLine(root, kSuccess));
    EXPECT_TRUE(HasLine(root, "==== Skip flash update ===="));
    EXPECT_TRUE(HasLine(root, "updater_manutil exist, execute updater_manutil"));
    // The patch's tool runs by its full path with the two folders.
    std::vector<std::vector<std::string>> calls = root.StubCalls(InPatch("updater_manutil"));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], (std::vector<std::string>{root.Host(kPatchDir), root.Host("/volume1")}));
    EXPECT_FALSE(root.Exists(InPatch("b@ckup")));
  }
}

TEST(Update, SmallGroupUpdateReplacesTheFirmwareTool) {
  TestRoot root;
  updt_test::MakeMachine(root);
  root.Write(InPatch("sas_fw_upgrade_tool/flash.bin"), "new");
  root.Write("/volume1/sas_fw_upgrade_tool/stale.bin", "old");
  vxm::test::UpdaterRun run = RunUpdater(root, {"-g", "-r", "/volume1"});
  EXPECT_EQ(run.rc, 0) << run.err;
  EXPECT_EQ(root.Read("/volume1/sas_fw_upgrade_tool/flash.bin"), "new");
  EXPECT_FALSE(root.Exists("/volume1/sas_fw_upgrade_tool/stale.bin"));
  EXPECT_EQ(root.Read("/tmp/update.progress"), "R:0:        ");
}

TEST(Update, FailedFirmwareToolCopyOnlyLogs) {
  TestRoot root;
  updt_test::MakeMachine(root);
  root.Write(InPatch("sas_fw_upgrade_tool/flash.bin"), "new");
  // No such volume: the copy fails and the update still ends well.
  vxm::test::UpdaterRun run = RunUpdater(root, {"-g", "-r", "/volume9"});
  EXPECT_EQ(run.rc, 0) << run.err;
  EXPECT_TRUE(HasLine(root, "UPDTExecute"));
  EXPECT_TRUE(HasLine(root, "failed to execute cmd=[/bin/cp -rf "));
  EXPECT_TRUE(HasLine(root, "/volume9/sas_fw_upgrade_tool fail."));
  EXPECT_TRUE(HasLine(root, kSuccess));
}

TEST(Update, FailureInEachDriverPhase) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string argv0;
    const char* patchUnique;  // nullptr: as the machine's
    bool dualHead;
    int rc;
    const char* progress;
    const char* line;
    bool backupKept;
    bool usbStation = false;
  };
  const Case cases[] = {
      {"patch folder missing",
       {"-g"},
       "/volume1/nowhere/updater",
       nullptr,
       false,
       3,
       "A:-3:      ",
       "fail to chdir, errno = 2, No such file or directory",
       true},
      {"small update of another model",
       {"-g", "-r", "/volume1"},
       "/volume1/upd@te/updater",
       "vxm_other",
       false,
       12,
       "A:-12:      ",
       "fail to analyze smallupdate Unique",
       true},
      {"migration backup on a dual-head machine",
       {"-r", "/volume1", "-i"},
       "/volume1/upd@te/updater",
       nullptr,
       true,
       61,
       "C:-61:      ",
       "Failed to backup image",
       false},
      {"migration backup elsewhere is not fatal",
       {"-r", "/volume1", "-i"},
       "/volume1/upd@te/updater",
       nullptr,
       false,
       0,
       "R:0:        ",
       kSuccess,
       false},
      // A USB station keeps no recovery copy: none is made to fail.
      {"no migration backup on a dual-head USB station",
       {"-r", "/volume1", "-i"},
       "/volume1/upd@te/updater",
       nullptr,
       true,
       0,
       "R:0:        ",
       kSuccess,
       false,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestRoot root;
    updt_test::MakeMachine(root);
    if (c.patchUnique) updt_test::SetKey(root, InPatch("VERSION"), "unique", c.patchUnique);
    if (c.dualHead) {
      updt_test::SetKey(root, "/etc.defaults/vorninfo.conf", "support_dual_head", "yes");
    }
    if (c.usbStation) updt_test::SetKey(root, "/etc.defaults/vorninfo.conf", "usbstation", "yes");
    root.Write(InPatch("b@ckup/mtd_zImage"), "old image");

    vxm::test::UpdaterRun run = RunUpdater(root, c.args, c.argv0);
    EXPECT_EQ(run.rc, c.rc) << run.err;
    EXPECT_EQ(root.Read("/tmp/update.progress"), c.progress);
    EXPECT_TRUE(HasLine(root, c.line));
    std::string log = root.Read("/var/log/vornupdate.log");
    std::string failure =
        "\tFailed to accomplish the update! (errno = " + std::to_string(c.rc) + ")\n";
    EXPECT_EQ(log.find(failure) != std::string::npos, c.rc != 0);
    EXPECT_EQ(root.Exists(InPatch("b@ckup")), c.backupKept);
  }
}

}  // namespace
