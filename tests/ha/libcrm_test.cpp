/*
 * Checks how the library drives the cluster manager's command line tools: the arguments it builds,
 * how output and exit codes become answers, and what happens when a tool is missing, killed or
 * failing. The stubs record their calls and keep state between them, so a constraint that was
 * added is found by the next query and an unmanaged address by the next check. Some calls do
 * nothing unless the stack's pid files exist, so a test sets up nodes, stack and stubs before the
 * first call. The library also changes the process environment, which SavedEnv restores for later
 * tests.
 */
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

#include "ha/ha.h"
#include "ha_fixture.h"

namespace vxm::test {
namespace {

constexpr char kCib[] = "/var/packages/TwinGuard/target/usr/bin/cibadmin";
constexpr char kCrmResource[] = "/var/packages/TwinGuard/target/usr/bin/crm_resource";
constexpr char kState[] = "/var/packages/TwinGuard/target/usr/bin/cib.state";
constexpr char kUnmanaged[] = "/var/packages/TwinGuard/target/usr/bin/ip.unmanaged";
// These two pieces carry their own trailing colon, so they can be joined in front of other PATH
// elements directly.
constexpr char kPkgBin[] = "/var/packages/TwinGuard/target/usr/bin:";
constexpr char kPkgSbin[] = "/var/packages/TwinGuard/target/sbin:";

// Puts an environment variable back as it was.
class SavedEnv {
 public:
  explicit SavedEnv(const char* name) : name_(name) {
    // Copies the text, because the pointer from getenv may no longer hold it after a later setenv.
    // A variable that was unset stays nullopt, which the destructor tells apart from an empty one.
    if (const char* v = std::getenv(name)) value_ = v;
  }
  ~SavedEnv() {
    if (value_)
      ::setenv(name_, value_->c_str(), 1);
    else
      ::unsetenv(name_);
  }

 private:
  // The pointer is kept, not the text, so the name must outlive the object, as the string literals
  // used here do.
  const char* name_;
  std::optional<std::string> value_;
};

TEST(HaEnvSetup, PathPieces) {
  const std::string full = std::string(kPkgBin) + kPkgSbin + "/bin:/usr/bin:/usr/local/bin";
  // A piece is added when it is missing: "/bin:/usr/bin" gains the package folders in front and
  // /usr/local/bin behind. Passing that result in again changes nothing, so repeated setup does
  // not make PATH grow. An unset and an empty PATH give the same result, without an empty element,
  // which would stand for the working directory.
  struct Case {
    std::optional<std::string> before;
    std::string after;
  } cases[] = {
      {"/bin:/usr/bin", full},
      {full, full},
      {std::nullopt, std::string(kPkgBin) + kPkgSbin + "/usr/local/bin"},
      {"", std::string(kPkgBin) + kPkgSbin + "/usr/local/bin"},
  };
  // Both variables belong to the whole process, so they are saved once, before the loop starts to
  // overwrite them.
  SavedEnv path("PATH"), ocf("OCF_ROOT");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.before.value_or("(unset)"));
    if (c.before)
      ::setenv("PATH", c.before->c_str(), 1);
    else
      ::unsetenv("PATH");
    ASSERT_EQ(HAEnvSetup(), 0);
    EXPECT_EQ(std::string(std::getenv("PATH")), c.after);
    EXPECT_STREQ(std::getenv("OCF_ROOT"), "/var/packages/TwinGuard/target/lib/ocf/");
  }
}

TEST(HaCrmNames, OneValidatorForXPathXmlAndArguments) {
  // One name may end up in a quoted XPath, in an XML attribute and as a word on a command line.
  // Quotes, "<" and "&" would break the first two, and a leading dash would read as an option; a
  // dash further in, as in node-1.x, is accepted.
  struct Case {
    const char* name;
    bool safe;
  } cases[] = {{"nodeA", true},  {"node-1.x", true}, {"", false},
               {"-node", false}, {"a/b", false},     {"a\"b", false},
               {"a'b", false},   {"a<b", false},     {"a&b", false}};
  for (const auto& c : cases) EXPECT_EQ(HACrmNameIsSafe(c.name), c.safe) << c.name;
  EXPECT_FALSE(HACrmNameIsSafe(nullptr));
}

TEST(HaCrmRuleId, FixedAndPerHost) {
  // Rule 6 is the one whose id holds the host, so it has no id when the host is null or has a
  // quote in it. The other rules from 0 to 8 have a fixed id and accept a null host.
  struct Case {
    int rule;
    const char* host;
    const char* want;  // nullptr: no id
  } cases[] = {
      {0, nullptr, "RULE_SYNC_DONE"},  {1, nullptr, "RULE_CONF_SYNC_DONE"},
      {2, nullptr, "RULE_SPACE_SYNC"}, {3, nullptr, "RULE_SERV_FAIL"},
      {4, nullptr, "RULE_MEMSIZE"},    {5, nullptr, "RULE_PING_SERVER"},
      {6, "nodeA", "RULE_SB_nodeA"},   {7, nullptr, "RULE_VER_MISMATCH"},
      {8, nullptr, "RULE_TEMP"},       {6, nullptr, nullptr},
      {6, "node'A", nullptr},          {9, nullptr, nullptr},
      {10, nullptr, nullptr},          {-1, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rule);
    char buf[1024] = "";
    // Success is 1 and failure 0 here, unlike the setters in this library that return 0 and -1.
    EXPECT_EQ(HACrmRuleIdGet(buf, c.rule, c.host), c.want ? 1 : 0);
    if (c.want) {
      EXPECT_STREQ(buf, c.want);
    }
  }
}

TEST(HaCrmResourceLocate, OutputAndExitCodes) {
  // Exit codes 0 and 234 both count as an answer, and the node names in the output are used for
  // either. With another code the output is dropped: the "failure" row names nodeA and still
  // expects 0, plus a log line. Words after the node name, such as "Master", do not disturb the
  // match.
  struct Case {
    const char* label;
    const char* output;
    int rc;
    int onA, onB, anywhere;
    bool error;
  } cases[] = {
      {"running on nodeA", "resource DRBD is running on: nodeA\n", 0, 1, 0, 1, false},
      {"two lines, two nodes",
       "resource DRBD is running on: nodeA Master\n  \n"
       "resource DRBD is running on: nodeB\n",
       0, 1, 1, 1, false},
      {"no such resource", "", 234, 0, 0, 0, false},
      {"234 keeps the names", "resource DRBD is running on: nodeA\n", 234, 1, 0, 1, false},
      {"a line without the separator", "resource DRBD is NOT running\n", 0, 0, 0, 0, false},
      {"failure", "resource DRBD is running on: nodeA\n", 1, 0, 0, 0, true},
      {"tool cannot start", "", 255, 0, 0, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    HaRoot root;
    root.Stack(true, true);
    root.StubCrmResource();
    root.Locate("DRBD", c.output, c.rc);
    EXPECT_EQ(HACrmResourceLocate("nodeA", "DRBD"), c.onA);
    EXPECT_EQ(HACrmResourceLocate("nodeB", "DRBD"), c.onB);
    EXPECT_EQ(HACrmResourceIsRunning("DRBD"), c.anywhere);
    EXPECT_EQ(root.Logged("Failed to get resource location of DRBD"), c.error);
    // The node is not among the arguments: the tool is asked about the resource, and its output is
    // then matched against the node.
    EXPECT_EQ(root.Calls(kCrmResource)[0],
              (std::vector<std::string>{"--resource", "DRBD", "--locate"}));
  }
}

TEST(HaCrmResourceLocate, NoToolRunWithoutStackOrWithABadName) {
  HaRoot root;
  root.StubCrmResource();
  // With pacemaker down the answer is 0 before a tool is started.
  root.Stack(true, false);
  EXPECT_EQ(HACrmResourceLocate(nullptr, "DRBD"), 0);
  root.Stack(true, true);
  EXPECT_EQ(HACrmResourceLocate(nullptr, "--help"), 0);
  EXPECT_EQ(HACrmResourceLocate("node\"A", "DRBD"), 0);
  EXPECT_EQ(HACrmResourceLocate("nodeA", nullptr), 0);
  // The call record would exist had one of the requests above started the tool, so its absence
  // covers them together.
  EXPECT_FALSE(root.Exists("/.emu/calls/crm_resource"));
  // Now the stack is up and the name is good, so the call does try the tool. The answer is still
  // 0, but this time the failure is logged.
  root.Remove(kCrmResource);
  EXPECT_EQ(HACrmResourceLocate(nullptr, "DRBD"), 0);
  EXPECT_TRUE(root.Logged("Failed to get resource location of DRBD"));
}

TEST(HaCrmConstraint, AddQueryRemove) {
  HaRoot root;
  root.TwoNodes();
  root.Stack(true, true);
  root.StubCib();
  // A first argument of 1 adds the constraint and 0 removes it. The score of -INFINITY in the XML
  // below keeps DUMMY_START off nodeA.
  ASSERT_EQ(HACrmConstraintSet(1, HA_NODE_LOCAL, HA_RULE_SB), 0);
  EXPECT_EQ(root.Read(kState), "RULE_SB_nodeA\n");
  auto calls = root.Calls(kCib);
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[0], (std::vector<std::string>{
                          "--create", "-X",
                          "<configuration ><constraints ><rsc_location id=\"RULE_SB_nodeA\" "
                          "node=\"nodeA\" rsc=\"DUMMY_START\" score=\"-INFINITY\"/></constraints>"
                          "</configuration>"}));
  // After the change the library queries for the id to see whether it took effect. The stub has
  // already listed it in cib.state, so the first check succeeds and no timeout is logged.
  EXPECT_EQ(calls[1],
            (std::vector<std::string>{"-Ql", "--xpath", "//rsc_location[@id='RULE_SB_nodeA']"}));
  EXPECT_TRUE(root.Logged("Add constraint RULE_SB_nodeA on node nodeA"));
  EXPECT_EQ(HACrmHasConstraint(HA_NODE_LOCAL, HA_RULE_SB), 1);
  EXPECT_EQ(HACrmHasConstraint(HA_NODE_LOCAL, HA_RULE_TEMP), 0);
  ASSERT_EQ(HACrmConstraintsRemove(HA_NODE_LOCAL), 0);
  EXPECT_EQ(root.Read(kState), "");
  EXPECT_TRUE(root.Logged("Remove constraint RULE_SB_nodeA"));
  EXPECT_FALSE(root.Logged("timeout"));
  // The lock file stays behind after the calls return, so its presence alone does not mean that an
  // operation is running.
  EXPECT_TRUE(root.Exists("/tmp/ha/.ha.crm_operation.lock"));
}

// The check finds no constraint where cibadmin cannot run: the removal
// does not wait for it.
TEST(HaCrmConstraint, MissingToolIsNoWait) {
  HaRoot root;
  root.TwoNodes();
  root.Stack(true, true);
  ASSERT_EQ(HACrmConstraintSet(0, HA_NODE_LOCAL, HA_RULE_TEMP), 0);
  EXPECT_TRUE(root.Logged("Remove constraint RULE_TEMP"));
  EXPECT_FALSE(root.Logged("check RULE_TEMP timeout"));
}

// A cibadmin that does not exit with 0 of its own answers as one that
// found nothing: no, and managed.
TEST(HaCibQueries, AToolThatCannotRunFindsNothing) {
  struct Case {
    const char* name;
    std::function<void(const HaRoot&)> tool;  // none: no tool at all
    // The number of recorded runs. The killed stub starts once for each of the eight questions
    // below, so none is retried; in the other two rows the tool does not start and nothing is
    // recorded.
    size_t calls;
  };
  const Case cases[] = {
      {"missing", nullptr, 0},
      {"killed", [](const HaRoot& r) { r.StubTool(kCib, TestRoot::Stub{"", 0, "kill -KILL $$"}); },
       8},
      {"not executable", [](const HaRoot& r) { r.Write(kCib, "#!/bin/sh\nexit 0\n", 0644); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HaRoot root;
    root.TwoNodes();
    root.Stack(true, true);
    // An empty function leaves the root without a cibadmin at all.
    if (c.tool) c.tool(root);
    EXPECT_EQ(HACibIsManaged("IP"), 1);
    EXPECT_EQ(HACrmIsIPUnmanaged(), 0);
    EXPECT_EQ(HACibHasTargetRole("IP"), 0);
    EXPECT_EQ(HACibHasLocation("RULE_TEMP"), 0);
    EXPECT_EQ(HACrmHasConstraint(HA_NODE_LOCAL, HA_RULE_TEMP), 0);
    EXPECT_EQ(HACrmNodeHasRule(HA_NODE_LOCAL), 0);
    EXPECT_EQ(HACrmIsNodeExist(HA_NODE_LOCAL), 0);
    EXPECT_EQ(HACrmNodeHasFailedOp(HA_NODE_LOCAL), 0);
    EXPECT_EQ(root.Calls(kCib).size(), c.calls);
    EXPECT_TRUE(root.Logged("Failed to run"));
  }
}

TEST(HaCrmConstraint, NoHostNoCommand) {
  HaRoot root;
  root.Running();
  root.Hostname("nodeA");
  // Conf does not escape the quote, so the configured name of the remote node contains one. The
  // library refuses such a name, and the remote questions below end without a host instead of
  // building a broken query.
  root.Conf({{"host0", "nodeA"}, {"host1", "node\"B"}});
  root.Stack(true, true);
  root.StubCib();
  EXPECT_EQ(HACrmConstraintSet(1, HA_NODE_REMOTE, HA_RULE_TEMP), -1);
  EXPECT_TRUE(root.Logged("Failed to get host name of node type 2"));
  EXPECT_EQ(HACrmIsNodeExist(HA_NODE_REMOTE), 0);
  EXPECT_EQ(HACrmNodeHasFailedOp(HA_NODE_REMOTE), 0);
  EXPECT_EQ(HACrmNodeHasRule(HA_NODE_REMOTE), 0);
  // A node type or rule outside the known ones fails in the same way, before a command is run.
  EXPECT_EQ(HACrmConstraintSet(1, 9, HA_RULE_TEMP), -1);
  EXPECT_EQ(HACrmConstraintSet(1, HA_NODE_LOCAL, 9), -1);
  EXPECT_FALSE(root.Exists("/.emu/calls/cibadmin"));
}

TEST(HaCrmConstraint, RemoteWithoutStatusIsNotAsked) {
  HaRoot root;
  root.Running();
  root.Hostname("nodeA");
  root.Conf({{"host0", "nodeA"}, {"host1", ""}});
  root.Stack(true, true);
  // The right node has neither a name nor a status line. The question about it is answered with 0
  // without a cibadmin run, even though the stack is alive and the stub is in place.
  root.NodeStatus("nodeA:ONLINE\n");
  root.StubCib();
  EXPECT_EQ(HACrmHasConstraint(HA_NODE_REMOTE, HA_RULE_TEMP), 0);
  EXPECT_FALSE(root.Exists("/.emu/calls/cibadmin"));
}

TEST(HaCrmQueries, CommandLines) {
  HaRoot root;
  root.TwoNodes();
  // No pid files are written here, and the four calls still reach cibadmin: these queries do not
  // depend on the stack being alive, unlike HACrmResourceLocate.
  root.StubCib();
  EXPECT_EQ(HACrmIsNodeExist(HA_NODE_REMOTE), 0);
  EXPECT_EQ(HACrmNodeHasFailedOp(HA_NODE_LOCAL), 0);
  EXPECT_EQ(HACibHasTargetRole("IP"), 0);
  // The stub takes --modify for a query, finds no id in the XML text and exits with 105. The
  // function hands that status on instead of turning it into -1.
  EXPECT_EQ(HACibAdminEpochBump(), 105) << "the tool's own exit status";
  auto calls = root.Calls(kCib);
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0],
            (std::vector<std::string>{"--query", "--local", "--xpath", "//node[@id=\"nodeB\"]"}));
  EXPECT_EQ(calls[1], (std::vector<std::string>{
                          "--query", "--local", "--xpath",
                          "//node_state[@id=\"nodeA\"]//nvpair[contains(@id,\"fail-count\")]"}));
  EXPECT_EQ(calls[2],
            (std::vector<std::string>{"-Ql", "--xpath",
                                      "//nvpair[@id=\"IP-meta_attributes-target-role\" and "
                                      "@name=\"target-role\"]"}));
  EXPECT_EQ(calls[3], (std::vector<std::string>{"--modify", "--xml-text",
                                                "<cib admin_epoch=\"admin_epoch++\"/>"}));
}

TEST(HaCrmRestartIP, StartFailsLeavesIPUnmanaged) {
  // The address is made unmanaged before the stop and managed again after a good start. With codes
  // 0 and 0 the ip.unmanaged file is gone at the end; a failed stop or start returns -1 and leaves
  // it, so the cluster manager keeps its hands off the address.
  struct Case {
    int stopRc, startRc;
    int want;
    bool unmanaged;
    const char* logged;
  } cases[] = {{0, 0, 0, false, nullptr},
               {0, 1, -1, true, "Failed to start ip"},
               {1, 0, -1, true, "Failed to stop ip"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.stopRc) + std::to_string(c.startRc));
    HaRoot root;
    root.StubCib();
    root.StubCrmResource();
    root.StubAgent(c.stopRc, c.startRc);
    EXPECT_EQ(HACrmRestartIP(), c.want);
    EXPECT_EQ(root.Exists(kUnmanaged), c.unmanaged);
    EXPECT_EQ(HACrmIsIPUnmanaged(), c.unmanaged ? 1 : 0);
    // This flag file must not outlive the call, on the failing paths as well as the good one.
    EXPECT_FALSE(root.Exists("/tmp/ha/skip_change_ha_hostname"));
    if (c.logged) {
      EXPECT_TRUE(root.Logged(c.logged));
    }
    EXPECT_FALSE(root.Logged("timeout"));
  }
}

TEST(HaOcfIPaddr2, OcfRootComesBack) {
  SavedEnv ocf("OCF_ROOT");
  HaRoot root;
  root.StubAgent(0, 3);
  ::unsetenv("OCF_ROOT");
  // Argument 1 starts the address and 0 stops it. The agent's exit code 3 becomes a plain 1 for
  // the caller, and the log line keeps the real code.
  EXPECT_EQ(HAOcfIPaddr2Run(1), 1);
  // A variable that was unset must be unset again, not left empty; the second run covers one that
  // had a value.
  EXPECT_EQ(std::getenv("OCF_ROOT"), nullptr);
  ::setenv("OCF_ROOT", "/mine", 1);
  EXPECT_EQ(HAOcfIPaddr2Run(0), 0);
  EXPECT_STREQ(std::getenv("OCF_ROOT"), "/mine");
  EXPECT_TRUE(root.Logged("Failed to start IP, funcRet = 3"));
}

TEST(HaCrmRunUntil, FiveAttempts) {
  HaRoot root;
  root.StubTool("/usr/bin/true");
  // Static, because a lambda passed as a plain function pointer cannot capture a local variable.
  // It keeps its value between runs, so it is reset by hand.
  static int checks;
  checks = 0;
  const char* argv[] = {"/usr/bin/true", "x", nullptr};
  // The third argument is the value that the check must return. The counter gives 1, 2 and then 3,
  // so the loop ends with success after three checks.
  EXPECT_EQ(HACrmRunUntil(
                "n", [](const char*) { return ++checks; }, 3, argv),
            1);
  EXPECT_EQ(checks, 3);
  checks = 0;
  // The check counts itself but returns 0, so the wanted 1 does not come and the loop gives up
  // after five attempts.
  EXPECT_EQ(HACrmRunUntil(
                "n", [](const char*) { return ++checks * 0; }, 1, argv),
            0);
  EXPECT_EQ(checks, 5);
  // Three runs from the first loop and five from the second: the command is run again before each
  // check, so it must bear repeating.
  EXPECT_EQ(root.StubCalls("/usr/bin/true").size(), 8u);
  EXPECT_TRUE(root.Logged("check n timeout"));
}

}  // namespace
}  // namespace vxm::test
