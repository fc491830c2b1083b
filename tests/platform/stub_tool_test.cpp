#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>

#include "support/root.h"

namespace {

TEST(TestKit, StubOverALinkedToolLeavesTheToolAlone) {
  vxm::test::TestRoot root;
  root.Write("/host/tool", "the real program");
  root.LinkTool("/bin/tool", root.Host("/host/tool"));
  root.StubTool("/bin/tool", 1);
  EXPECT_EQ(root.Read("/host/tool"), "the real program");
  EXPECT_NE(root.Read("/bin/tool").find("exit 1"), std::string::npos);
}

// The program under test writes through whatever stands at a tool's path
// (a cp onto it, say), not through the kit.
TEST(TestKit, WritingOntoALinkedToolLeavesTheHostToolAlone) {
  vxm::test::TestRoot root;
  root.Write("/host/tool", "the real program", 0755);
  root.LinkTool("/bin/tool", root.Host("/host/tool"));
  EXPECT_EQ(root.Read("/bin/tool"), "the real program");
  EXPECT_EQ(::access(root.Host("/bin/tool").c_str(), X_OK), 0);
  std::ofstream(root.Host("/bin/tool"), std::ios::trunc) << "written by the run";
  EXPECT_EQ(root.Read("/host/tool"), "the real program");
}

}  // namespace
