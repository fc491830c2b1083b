// Version hooks: which rows run for an installed build, hard and soft
// failures, and hooks that crash.
#include "updater/hooks.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "platform/root.h"
#include "support/root.h"
#include "updater/machine.h"

namespace {

using updt_test::HasLine;
using vxm::test::TestRoot;

// Each action leaves a mark in the root (the child shares nothing else).
template <int N>
int Mark() {
  // Appending keeps one line per action in the order they ran: 1 followed by 3 reads back as
  // "1\n3\n".
  FILE* f = std::fopen(vxm::HostPath("/tmp/hooks.ran").c_str(), "a");
  if (f) {
    std::fprintf(f, "%d\n", N);
    std::fclose(f);
  }
  return 0;
}
template <int N>
int MarkAndFail() {
  // Marks first, so that the test can tell an action that ran and failed from one that was never
  // started.
  Mark<N>();
  return -1;
}
template <int N>
int MarkAndReturn3() {
  Mark<N>();
  return 3;
}
template <int N>
int MarkAndDie() {
  Mark<N>();
  ::raise(SIGKILL);
  return 0;
}

// No file means that no action ran, which is a valid result and not an error.
std::string Ran(const TestRoot& root) {
  return root.Exists("/tmp/hooks.ran") ? root.Read("/tmp/hooks.ran") : "";
}

// A null build removes the file, while an empty string keeps the file with an empty buildnumber;
// only the first is logged as a failure to get the number.
void SetBuild(const TestRoot& root, const char* build) {
  if (build) {
    root.WriteVersion("/etc.defaults/VERSION", {{"majorversion", "6"}, {"buildnumber", build}});
  } else {
    root.Remove("/etc.defaults/VERSION");
  }
}

TEST(Hooks, InstalledBuildChoosesTheRows) {
  // The versions and types of the built-in pre-hook table.
  const UPDTHookEntry table[] = {
      {0, Mark<1>, UPDT_HOOK_HARD},
      {23722, Mark<2>, UPDT_HOOK_SOFT},
      {25000, Mark<3>, UPDT_HOOK_HARD},
      {0, nullptr, 0},
  };
  struct Case {
    const char* build;  // nullptr: no VERSION file
    const char* ran;
  };
  // A row runs when the installed build is not above its version, and version 0 runs for every
  // build. So 23722 still runs the row of 23722 and 23723 does not. A build that is absent, empty
  // or not a number runs all rows.
  const Case cases[] = {
      {nullptr, "1\n2\n3\n"}, {"", "1\n2\n3\n"},      {"abc", "1\n2\n3\n"},
      {"7000", "1\n2\n3\n"},  {"23722", "1\n2\n3\n"}, {"23723", "1\n3\n"},
      {"25000", "1\n3\n"},    {"25001", "1\n"},       {"64570", "1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.build ? c.build : "(no file)");
    TestRoot root;
    SetBuild(root, c.build);
    EXPECT_EQ(UPDTRunHookTable(table, 1), 0);
    EXPECT_EQ(Ran(root), c.ran);
    EXPECT_EQ(HasLine(root, "Failed to get buildnum from /etc.defaults/VERSION"),
              c.build == nullptr);
  }
}

TEST(Hooks, BuiltInTables) {
  struct Row {
    uint32_t version;
    int type;
  };
  const Row pre[] = {{0, 2}, {0, 2}, {0, 2}, {0, 2}, {23722, 1}, {25000, 2}};
  size_t i = 0;
  for (; gUPDTPreHooks[i].action != nullptr; ++i) {
    // Stops before pre is read past its end if the built-in table has grown; the check after the
    // loop catches one that has shrunk.
    ASSERT_LT(i, std::size(pre));
    EXPECT_EQ(gUPDTPreHooks[i].version, pre[i].version) << i;
    EXPECT_EQ(gUPDTPreHooks[i].type, pre[i].type) << i;
  }
  EXPECT_EQ(i, std::size(pre));
  ASSERT_NE(gUPDTPostHooks[0].action, nullptr);
  EXPECT_EQ(gUPDTPostHooks[1].action, nullptr);
  TestRoot root;
  EXPECT_EQ(UPDTRunHooks(0), 0);
}

TEST(Hooks, HardAndSoftFailures) {
  // Kind 1 runs the table as pre-hooks, kind 0 as post-hooks. A failing hard pre-hook ends the run
  // and its code is returned: -1 arrives as 255, the low eight bits of an exit status, and SIGKILL
  // as 128 + 9 = 137. A soft failure is logged and the next row runs. Post-hooks go on even after
  // a hard failure, and the result is 0.
  struct Case {
    const char* name;
    std::vector<UPDTHookEntry> table;
    int kind, rc;
    const char* ran;
    const char* line;
  };
  const Case cases[] = {
      {"hard pre-hook fails",
       {{0, MarkAndFail<1>, UPDT_HOOK_HARD}, {0, Mark<2>, UPDT_HOOK_HARD}},
       1,
       255,
       "1\n",
       "upgrade flow is interruptted by hard type pre-hook, err=255"},
      {"soft pre-hook fails",
       {{23722, MarkAndReturn3<1>, UPDT_HOOK_SOFT}, {25000, Mark<2>, UPDT_HOOK_HARD}},
       1,
       0,
       "1\n2\n",
       "failed to execute action: 23722"},
      {"hard pre-hook killed",
       {{0, MarkAndDie<1>, UPDT_HOOK_HARD}, {0, Mark<2>, UPDT_HOOK_HARD}},
       1,
       128 + SIGKILL,
       "1\n",
       "upgrade flow is interruptted by hard type pre-hook, err=137"},
      {"soft pre-hook killed",
       {{23722, MarkAndDie<1>, UPDT_HOOK_SOFT}, {0, Mark<2>, UPDT_HOOK_HARD}},
       1,
       0,
       "1\n2\n",
       "failed to execute action: 23722"},
      {"post-hooks go on",
       {{0, MarkAndFail<1>, UPDT_HOOK_HARD},
        {0, MarkAndDie<2>, UPDT_HOOK_HARD},
        {0, Mark<3>, UPDT_HOOK_SOFT}},
       0,
       0,
       "1\n2\n3\n",
       "post-hook of version 0 failed, err=137"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestRoot root;
    SetBuild(root, "7000");
    std::vector<UPDTHookEntry> table = c.table;
    // The runner takes no length; the row with a null action ends the table.
    table.push_back({0, nullptr, 0});
    EXPECT_EQ(UPDTRunHookTable(table.data(), c.kind), c.rc);
    EXPECT_EQ(Ran(root), c.ran);
    EXPECT_TRUE(HasLine(root, c.line));
  }
}

TEST(Hooks, ExecHookAction) {
  TestRoot root;
  EXPECT_EQ(UPDTExecHookAction(nullptr, 0), -1);
  EXPECT_TRUE(HasLine(root, "bad parameter"));
  UPDTHookEntry versioned{25000, MarkAndReturn3<1>, UPDT_HOOK_HARD};
  // The installed build is passed in here and not read from VERSION. At 25001 the row of 25000 is
  // skipped, which counts as success; at 25000 it runs and the action's own 3 is returned.
  EXPECT_EQ(UPDTExecHookAction(&versioned, 25001), 0);
  EXPECT_EQ(Ran(root), "");
  EXPECT_EQ(UPDTExecHookAction(&versioned, 25000), 3);
  EXPECT_TRUE(HasLine(root, "execute hook action for version: 25000"));
  EXPECT_TRUE(HasLine(root, "failed to execute action: 25000"));
}

}  // namespace
