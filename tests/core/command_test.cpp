// The command runner under the C entry points.
#include "core/command.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/root.h"

namespace {

using vxm::test::TestRoot;

// Empties the output before the caller asks for the exit status; the call that returns false ends
// the loop and adds no line.
std::vector<std::string> Lines(vlibc::CommandReader& reader) {
  std::vector<std::string> lines;
  std::string line;
  while (reader.ReadLine(&line)) lines.push_back(line);
  return lines;
}

TEST(CommandReader, ReadsTheToolWhateverTheForkFlags) {
  TestRoot root;
  root.StubTool("/bin/talk", TestRoot::Stub{"", 4, "echo one; echo two; echo err >&2"});
  struct Case {
    const char* what;
    VLIBCForkFlags flags;
    bool withStderr;
    std::vector<std::string> lines;
  } cases[] = {
      {"no flags", 0, false, {"one", "two"}},
      {"with standard error", 0, true, {"one", "two", "err"}},
      // The pipe is in place before the other descriptors are closed.
      {"closing descriptors", VLIBC_FORK_CLOSE_FDS, false, {"one", "two"}},
      {"the tool set", VLIBC_FORK_TOOL | VLIBC_FORK_CLOSE_FDS, true, {"one", "two", "err"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both words reach the result: the arguments /bin/talk and x come back in r.text joined by one
    // blank.
    vlibc::CommandReader reader({"/bin/talk", "x"}, c.flags, c.withStderr);
    ASSERT_TRUE(reader.started());
    EXPECT_EQ(Lines(reader), c.lines);
    vlibc::CommandResult r = reader.Finish();
    EXPECT_EQ(r.exitCode(), 4);
    EXPECT_EQ(r.text, "/bin/talk x");
  }
}

TEST(CommandReader, ReadersEndedOutOfOrderKeepTheirStatus) {
  TestRoot root;
  root.StubTool("/bin/tool", 5);
  // Ends only once the test says so.
  root.StubTool("/bin/late", TestRoot::Stub{"", 6, "while [ ! -e \"$VXM_ROOT/go\" ]; do :; done"});
  struct sigaction ign {
  }, old{};
  // With SIGCHLD ignored, Linux drops an ended child's status instead of keeping it for wait, yet
  // both readers must still deliver 5 and 6.
  ign.sa_handler = SIG_IGN;
  sigemptyset(&ign.sa_mask);
  ::sigaction(SIGCHLD, &ign, &old);
  {
    // Held by pointer so that it can go while second is alive; plain locals would be destroyed in
    // the reverse order, second before first.
    auto first = std::make_unique<vlibc::CommandReader>(std::vector<std::string>{"/bin/tool"});
    vlibc::CommandReader second({"/bin/late"});
    EXPECT_EQ(first->Finish().exitCode(), 5);
    first.reset();
    // The second child ends after the first reader went.
    root.Write("/go", "");
    EXPECT_EQ(Lines(second), std::vector<std::string>{});
    EXPECT_EQ(second.Finish().exitCode(), 6);
  }
  // Read after both readers are gone: the ignore setting made above has to be back, although the
  // first reader to start was also the first to go.
  struct sigaction now {};
  ::sigaction(SIGCHLD, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_IGN);
  ::sigaction(SIGCHLD, &old, nullptr);
}

TEST(RunInChild, ReportsWhileTheChildRuns) {
  int ticks = 0;
  vlibc::CommandResult r = vlibc::RunInChild(
      [] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return 6;
      },
      VLIBC_FORK_NULL_STDIO,
      [&] {
        // The count is a local of this process, so it can rise above 0 only if the callback runs
        // here and not in the child. The child's 20 ms leave time for it.
        ++ticks;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      });
  EXPECT_TRUE(r.started);
  EXPECT_EQ(r.exitCode(), 6);
  EXPECT_GT(ticks, 0);
  EXPECT_EQ(vlibc::RunInChild([] { return 0; }).exitCode(), 0);
}

}  // namespace
