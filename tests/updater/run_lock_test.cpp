// One updater at a time on a machine: the modes that change it refuse to
// run beside another; the ones that only look or print do not wait.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/root.h"
#include "updater/machine.h"
#include "vlibc/lock.h"

namespace {

using updt_test::HasLine;
using vxm::test::RunUpdater;
using vxm::test::TestRoot;

constexpr const char* kRefused = "Another update is running on this machine, this one is refused.";

TEST(RunLock, SecondRunRefusedAtOnce) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    bool initrd;
    bool refused;
  };
  const Case cases[] = {
      {"update", {"-g"}, true, true},
      {"hooks", {"-k", "pre"}, true, true},
      {"pre-update check", {"-p"}, true, true},
      {"on-disk check", {"-d", "/volume1/upd@te"}, false, true},
      {"recovery-patch check", {"-a", "/tmpRoot"}, true, false},
      {"usage", {"-h"}, true, false},
      {"bad option", {"-q"}, true, false},
      {"bad hook kind", {"-k", "later"}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestRoot root;
    updt_test::MakeMachine(root, {c.initrd, false, true});
    // The first run holds the lock as the updater takes it.
    int held = -1;
    ASSERT_EQ(VLIBCFileLockTimeByFile("/var/run/vornupdate.lock", 1, 0, &held), 1);

    vxm::test::UpdaterRun run = RunUpdater(root, c.args);
    EXPECT_EQ(HasLine(root, kRefused), c.refused);
    EXPECT_EQ(root.Read("/var/log/vornupdate.log").find(std::string("\t") + kRefused + "\n") !=
                  std::string::npos,
              c.refused);
    if (c.refused) {
      EXPECT_EQ(run.rc, 255);
      EXPECT_NE(run.err.find(kRefused), std::string::npos);
      // The first run's progress and staging are left alone.
      EXPECT_FALSE(root.Exists("/tmp/update.progress"));
      EXPECT_FALSE(HasLine(root, "==== Skip flash update ===="));
    } else if (c.args[0] == "-h") {
      EXPECT_EQ(run.rc, 0);
    } else if (c.args[0] != "-a") {
      // A mistyped second command leaves the running update's progress.
      EXPECT_EQ(run.rc, 255);
      EXPECT_FALSE(root.Exists("/tmp/update.progress"));
    }
    EXPECT_EQ(VLIBCFileUnlockByFile(held), 1);
  }
}

TEST(RunLock, RunsAgainOnceTheFirstHasEnded) {
  TestRoot root;
  updt_test::MakeMachine(root);
  for (int i = 0; i < 2; ++i) {
    vxm::test::UpdaterRun run = RunUpdater(root, {"-g"});
    EXPECT_EQ(run.rc, 0) << run.err;
  }
  EXPECT_FALSE(HasLine(root, kRefused));
  int held = -1;
  EXPECT_EQ(VLIBCFileLockTimeByFile("/var/run/vornupdate.lock", 1, 0, &held), 1);
  EXPECT_EQ(VLIBCFileUnlockByFile(held), 1);
}

}  // namespace
