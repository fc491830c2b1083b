/*
 * Checks how the state of a node is derived from the status file, the configured host names, the
 * running marker and the resource locations. Each case builds a fresh root, writes those inputs
 * and asks for the state by node type. Local and remote depend on which host this machine is,
 * while left and right are fixed to host0 and host1, and many cases exist to tell these two ways
 * of naming a node apart.
 */
#include <string>

#include "ha/ha.h"
#include "ha_fixture.h"

namespace vxm::test {
namespace {

// Each known word sets one bit and the bits add up: ONLINE is 0x04 and STANDBY 0x10, so both give
// 0x14 and the online warning state. UNCLEAN adds 0x02 without changing the state, while ONFAIL
// outweighs ONLINE and gives an error. Matching is case-sensitive, so "online" sets nothing.
TEST(HaNodeStatus, WordsToState) {
  struct Case {
    const char* words;
    int bits;
    int state;
  } cases[] = {
      {"ONLINE", 0x04, HA_STATUS_ONLINE},
      {"ONLINE STANDBY", 0x14, HA_STATUS_WARNING_ONLINE},
      {"OFFLINE", 0x08, HA_STATUS_OFFLINE},
      {"OFFLINE UNCLEAN", 0x0A, HA_STATUS_OFFLINE},
      {"OFFLINE STANDBY", 0x18, HA_STATUS_WARNING_OFFLINE},
      {"ONFAIL ONLINE", 0x24, HA_STATUS_ERROR},
      {"PENDING", 0x40, HA_STATUS_UNKNOWN},
      {"online", 0, HA_STATUS_UNKNOWN},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words);
    HaRoot root;
    root.TwoNodes();
    root.Stack(true, true);
    root.NodeStatus(std::string("nodeA:") + c.words + "\n");
    EXPECT_EQ(HANodeStatusRead("nodeA"), c.bits);
    EXPECT_EQ(HANodeStateGet(HA_NODE_LOCAL), c.state);
    // nodeA is both the local and the left node here, so the two types must agree.
    EXPECT_EQ(HANodeStateGet(HA_NODE_LEFT), c.state);
    EXPECT_TRUE(root.Logged("node:1. crmst:0x"));
  }
}

// The name is the exact text before the first colon, and the status words are searched for in all
// that follows, so "nodeA:x:ONLINE" still counts as online. A later line for the same node
// replaces the earlier one.
TEST(HaNodeStatus, LinesAndKeys) {
  struct Case {
    const char* label;
    const char* file;
    int bits;
  } cases[] = {
      {"the last line counts", "nodeA:ONLINE\nnodeA:OFFLINE\n", HA_CRM_OFFLINE},
      {"no colon, no line", "nodeA ONLINE\n", 0},
      {"a blank before the colon is another name", "nodeA :ONLINE\n", 0},
      {"words after the first colon", "nodeA:x:ONLINE\n", HA_CRM_ONLINE},
      {"a last line without its end", "nodeB:OFFLINE\nnodeA:ONLINE", HA_CRM_ONLINE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    HaRoot root;
    root.NodeStatus(c.file);
    EXPECT_EQ(HANodeStatusRead("nodeA"), c.bits);
  }
  // This root has no status file: the bits read as 0, just as for a node that is not listed, and
  // only the log shows the difference.
  HaRoot root;
  EXPECT_EQ(HANodeStatusRead("nodeA"), 0);
  EXPECT_TRUE(root.Logged("Failed to open /tmp/ha/ha_node_status: "));
}

// Without the running marker the status file is ignored: this machine is standalone, under either
// of its types, and the partner is none. A machine that is neither configured host cannot resolve
// local or remote, but left and right still work for it.
TEST(HaNodeState, WhoAsksAndWhatIsConfigured) {
  struct Case {
    const char* label;
    bool running;
    const char* self;
    int nodeType;
    int want;
  } cases[] = {
      {"not running, local", false, "nodeA", HA_NODE_LOCAL, HA_STATUS_STANDALONE},
      {"not running, left", false, "nodeA", HA_NODE_LEFT, HA_STATUS_STANDALONE},
      {"not running, remote", false, "nodeA", HA_NODE_REMOTE, HA_STATUS_NONE},
      {"not running, right", false, "nodeA", HA_NODE_RIGHT, HA_STATUS_NONE},
      {"remote of the right node", true, "nodeB", HA_NODE_REMOTE, HA_STATUS_ONLINE},
      {"local of the right node", true, "nodeB", HA_NODE_LOCAL, HA_STATUS_OFFLINE},
      {"a stranger's local", true, "nodeC", HA_NODE_LOCAL, HA_STATUS_UNKNOWN},
      {"a stranger's remote", true, "nodeC", HA_NODE_REMOTE, HA_STATUS_UNKNOWN},
      {"a stranger's left", true, "nodeC", HA_NODE_LEFT, HA_STATUS_ONLINE},
      {"a stranger's right", true, "nodeC", HA_NODE_RIGHT, HA_STATUS_OFFLINE},
      {"node type 0", true, "nodeA", 0, HA_STATUS_UNKNOWN},
      {"node type 5", true, "nodeA", 5, HA_STATUS_UNKNOWN},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    HaRoot root;
    root.TwoNodes(c.self);
    if (!c.running) root.Remove("/tmp/.ha.running");
    root.Stack(true, true);
    root.NodeStatus("nodeA:ONLINE\nnodeB:OFFLINE\n");
    EXPECT_EQ(HANodeStateGet(c.nodeType), c.want);
    // Only local and remote need this machine's own place in the pair, so only they log a failure
    // for a stranger.
    if (std::string(c.self) == "nodeC" && c.nodeType <= HA_NODE_REMOTE) {
      EXPECT_TRUE(root.Logged("Failed to check node " + std::to_string(c.nodeType)));
    }
  }
  HaRoot root;
  root.Running();
  root.Hostname("nodeA");
  root.Conf({{"host0", "nodeA"}});
  root.Stack(true, true);
  EXPECT_EQ(HANodeStateGet(HA_NODE_RIGHT), HA_STATUS_NONE) << "no host name configured";
}

// The codes 0 and 8 lie on either side of the named states and both give "unknown".
TEST(HaNodeStatus, Names) {
  struct Case {
    int code;
    const char* name;
  } cases[] = {{0, "unknown"}, {1, "standalone"},     {2, "none"},
               {3, "online"},  {4, "warning_online"}, {5, "warning_offline"},
               {6, "offline"}, {7, "error"},          {8, "unknown"}};
  for (const auto& c : cases) EXPECT_STREQ(HAStatusName(c.code), c.name) << c.code;
}

TEST(HaNodeHost, FromTheConfiguration) {
  HaRoot root;
  root.TwoNodes("nodeB");
  char buf[HA_HOSTNAME_SIZE];
  // Success is 1 and failure 0 here, unlike HAConfSet below, which returns 0 on success.
  ASSERT_EQ(HANodeHostGet(HA_NODE_REMOTE, buf, sizeof buf), 1);
  EXPECT_STREQ(buf, "nodeA");
  EXPECT_EQ(HANodeHostGet(7, buf, sizeof buf), 0);
  EXPECT_TRUE(root.Logged("Invalid argument"));
  // An emptied host name makes a valid node type fail too.
  ASSERT_EQ(HAConfSet(HA_CONF_HOST1, 0, ""), 0);
  EXPECT_EQ(HANodeHostGet(HA_NODE_RIGHT, buf, sizeof buf), 0);
}

// DUMMY_END on the node settles the result as all started. DUMMY_START without it means starting,
// even if CONF_SYNC is already there. With neither, all four remaining resources must be present
// to count as synced; three without DRBD are just "other".
TEST(HaNodeResourceState, WhereTheResourcesRun) {
  struct Case {
    const char* label;
    std::vector<const char*> onNode;  // resources located on nodeA
    int want;
  } cases[] = {
      {"all started", {"DUMMY_END", "DUMMY_START"}, HA_RES_ALL_STARTED},
      {"start under way", {"DUMMY_START", "CONF_SYNC"}, HA_RES_STARTING},
      {"synced", {"CONF_SYNC", "INFO_SET", "CHECKPOINT_LAST", "DRBD"}, HA_RES_SYNCED},
      {"synced but DRBD elsewhere", {"CONF_SYNC", "INFO_SET", "CHECKPOINT_LAST"}, HA_RES_OTHER},
      {"nothing", {}, HA_RES_OTHER},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    HaRoot root;
    root.TwoNodes();
    root.Stack(true, true);
    root.NodeStatus("nodeA:ONLINE\nnodeB:ONLINE\n");
    root.StubCrmResource();
    for (const char* r : c.onNode)
      root.Locate(r, std::string("resource ") + r + " is running on: nodeA\n");
    EXPECT_EQ(HANodeResourceStateGet(HA_NODE_LOCAL), c.want);
    EXPECT_EQ(HALocalNodeResourceStateGet(), c.want);
    // The resources are located on nodeA, so the online partner has none of them.
    EXPECT_EQ(HANodeResourceStateGet(HA_NODE_REMOTE), HA_RES_OTHER);
  }
}

TEST(HaNodeResourceState, GuardsBeforeTheTools) {
  HaRoot root;
  root.TwoNodes();
  root.Stack(true, true);
  root.NodeStatus("nodeA:ONLINE STANDBY\n");
  root.StubCrmResource();
  EXPECT_EQ(HANodeResourceStateGet(HA_NODE_LOCAL), HA_RES_NONE) << "not online";
  EXPECT_EQ(HANodeResourceStateGet(HA_NODE_LEFT), HA_RES_NONE);
  // Safe mode is checked ahead of the online state: the node is still in standby, yet the answer
  // changes from none to safe mode.
  root.Write("/var/lib/ha/ha.safemode.info", "");
  EXPECT_EQ(HANodeResourceStateGet(HA_NODE_LOCAL), HA_RES_SAFE_MODE);
  EXPECT_TRUE(root.Calls("/var/packages/TwinGuard/target/usr/bin/crm_resource").empty());
}

// The file suffix follows left or right, not local or remote, so nodeB's local log is the right
// one. Kind 0 selects vornha, kind 1 vornlogset, and other kinds fail. A stranger can still ask
// for right, but not for local.
TEST(HaNodeSyncLog, Paths) {
  struct Case {
    const char* self;
    int nodeType, kind;
    const char* want;  // nullptr: fails
  } cases[] = {
      {"nodeA", HA_NODE_REMOTE, 1, "/var/lib/ha/sync/vornlogset_right.log"},
      {"nodeA", HA_NODE_LOCAL, 0, "/var/lib/ha/sync/vornha_left.log"},
      {"nodeB", HA_NODE_LOCAL, 0, "/var/lib/ha/sync/vornha_right.log"},
      {"nodeC", HA_NODE_RIGHT, 1, "/var/lib/ha/sync/vornlogset_right.log"},
      {"nodeC", HA_NODE_LOCAL, 0, nullptr},
      {"nodeA", 5, 0, nullptr},
      {"nodeA", HA_NODE_LEFT, 2, nullptr},
      {"nodeA", 0, 0, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.self) + " " + std::to_string(c.nodeType) + std::to_string(c.kind));
    HaRoot root;
    root.TwoNodes(c.self);
    root.Stack(true, true);
    char buf[64] = "";
    EXPECT_EQ(HANodeSyncLogPathGet(c.nodeType, c.kind, buf, sizeof buf), c.want ? 0 : -1);
    if (c.want) {
      EXPECT_STREQ(buf, c.want);
    }
  }
  HaRoot root;
  root.TwoNodes();
  root.Stack(true, true);
  char buf[64];
  EXPECT_EQ(HANodeSyncLogPathGet(5, 0, buf, sizeof buf), -1);
  EXPECT_TRUE(root.Logged("Unknown node type: 5"));
  // The path has 32 characters and needs 33 bytes with its terminator, so the call must fail and
  // not hand back a shortened path.
  char small[20];
  EXPECT_EQ(HANodeSyncLogPathGet(HA_NODE_LEFT, 0, small, sizeof small), -1);
  // With the stack down, even a valid type and a large enough buffer fail.
  root.Stack(false, false);
  EXPECT_EQ(HANodeSyncLogPathGet(HA_NODE_LEFT, 0, buf, sizeof buf), -1);
  EXPECT_TRUE(root.Logged("HA is not running"));
}

}  // namespace
}  // namespace vxm::test
