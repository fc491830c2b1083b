#include <gtest/gtest.h>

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

}  // namespace
