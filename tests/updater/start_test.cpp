// Starting the program on a machine root as a user does: the README's
// example, and a root that cannot hold a machine.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/root.h"
#include "updater/machine.h"

namespace {

using vxm::test::TestRoot;

// The README's example command lines: the indented lines that start the
// program with VXM_ROOT.
std::vector<std::string> ReadmeExample() {
  std::ifstream in(std::string(VXM_SOURCE_DIR) + "/README.md");
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("    VXM_ROOT=", 0) == 0) lines.push_back(line.substr(4));
  return lines;
}

// The demo's machine, its patch folder holding the program as the demo
// puts it there; R names the root, as the README's example expects.
TEST(Start, ReadmeExampleRuns) {
  const std::vector<std::string> example = ReadmeExample();
  ASSERT_FALSE(example.empty());
  for (const std::string& command : example) {
    SCOPED_TRACE(command);
    TestRoot root;
    updt_test::MakeMachine(root);
    root.LinkTool(std::string(updt_test::kPatchDir) + "/updater", VXM_UPDATER_BIN);
    vxm::test::UpdaterRun run =
        vxm::test::RunCommand({"/bin/sh", "-c", command}, {"R=" + root.path()});
    EXPECT_EQ(run.rc, 0) << run.err;
    EXPECT_EQ(root.Read("/tmp/update.progress"), "R:0:        ");
    EXPECT_TRUE(updt_test::HasLine(
        root,
        "Congratulations!! The update has been completed!! Do configupdate when next bootup."));
  }
}

// Refused before anything is written: no banner, no update log, no syslog
// file, and the path is left as it was.
TEST(Start, RootThatCannotHoldAMachine) {
  struct Case {
    const char* name;
    const char* file;  // content of a regular file at the root's path, or nullptr
    const char* reason;
  };
  const Case cases[] = {
      {"missing", nullptr, "No such file or directory"},
      {"a regular file", "not a machine\n", "Not a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestRoot scratch;
    if (c.file) scratch.Write("/machine", c.file);
    const std::string path = scratch.Host("/machine");
    vxm::test::UpdaterRun run = vxm::test::RunProgram(
        VXM_UPDATER_BIN, {"/volume1/upd@te/updater", "-h"}, {"VXM_ROOT=" + path});
    EXPECT_EQ(run.rc, 255);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("machine root " + path + " cannot be used: " + c.reason),
              std::string::npos)
        << run.err;
    if (c.file) {
      EXPECT_EQ(scratch.Read("/machine"), c.file);
    } else {
      EXPECT_FALSE(scratch.Exists("/machine"));
    }
  }
}

// A relative root is refused before anything is written, even one that
// names a machine from here: each child would look for it from its own
// folder.
TEST(Start, RelativeRoot) {
  TestRoot root;
  updt_test::MakeMachine(root);
  const std::string program = std::string(updt_test::kPatchDir) + "/updater";
  root.LinkTool(program, VXM_UPDATER_BIN);
  const size_t slash = root.path().rfind('/');
  const std::string parent = root.path().substr(0, slash);
  const std::string name = root.path().substr(slash + 1);
  for (const std::string& relative : {name, "./" + name}) {
    SCOPED_TRACE(relative);
    vxm::test::UpdaterRun run = vxm::test::RunCommand(
        {"/bin/sh", "-c", "cd \"$0\" && exec \"$1\" -g", parent, root.Host(program)},
        {"VXM_ROOT=" + relative});
    EXPECT_EQ(run.rc, 255);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "updater: VXM_ROOT must be an absolute path: \"" + relative + "\"\n");
    for (const char* file :
         {"/tmp/update.progress", "/tmp/update.message", "/var/log/vornupdate.log", "/.emu/syslog"})
      EXPECT_FALSE(root.Exists(file)) << file;
  }
}

}  // namespace
