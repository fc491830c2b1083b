/*
 * Runs the cluster node operations against stub tools and compares the exact commands they issue.
 * A test scripts what each stub prints, its exit code and, optionally, the node status file it
 * leaves behind, then calls one operation and reads back the recorded calls, the log and the
 * files. The retry loops are driven by these scripts: once a script runs out, its last answer is
 * repeated, so a single answer can stand for a state that never changes. Expected call counts
 * therefore pin down how often an operation retries before it gives up.
 */
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "ha/ha.h"
#include "ha_fixture.h"

namespace vxm::test {
namespace {

using Args = std::vector<std::string>;
using CallList = std::vector<Args>;

constexpr char kBin[] = "/var/packages/TwinGuard/target/usr/bin/";
const std::string kCrm = std::string(kBin) + "crm";
const std::string kCrmNode = std::string(kBin) + "crm_node";
const std::string kCrmResource = std::string(kBin) + "crm_resource";
const std::string kCib = std::string(kBin) + "cibadmin";
const std::string kObjctl = std::string(kBin) + "corosync-objctl";

// This machine is nodeA, its partner nodeB, the stack is alive and every
// cluster tool is a stub.
struct Cluster : HaRoot {
  // The parameter lets a test configure an empty or unusable partner name while everything else
  // stays a working cluster.
  explicit Cluster(const std::string& host1 = "nodeB") {
    Running();
    Hostname("nodeA");
    Conf({{"host0", "nodeA"},
          {"host1", host1},
          {"drbd_ip0", "169.254.1.1"},
          {"drbd_ip1", "169.254.1.2"}});
    Stack(true, true);
    Mkdir("/var/lib/ha");
    StubCrm();
    StubCrmNode();
    StubCib();
    StubCrmResource();
    StubTool(kObjctl);
  }
  // Every later cibadmin query answers "found".
  void FailCount() const { Write(std::string(kBin) + "cib.rc", "0\n"); }
  // Builds the line a locate query prints for a running resource; the operations look for the host
  // name in it.
  std::string RunsOn(const char* resource, const char* host) const {
    return std::string("resource ") + resource + " is running on: " + host + "\n";
  }
  // Counts exact locate queries for one resource, which equals the number of looks an operation
  // took at it.
  size_t Located(const std::string& resource) const {
    auto calls = Calls(kCrmResource);
    return std::count(calls.begin(), calls.end(), Args{"--resource", resource, "--locate"});
  }
};

const Args kClear = {"-F", "node", "clearstate", "nodeB"};
const Args kOnline = {"node", "online", "nodeB"};
const Args kStandby = {"node", "standby", "nodeB"};

// The clearstate is sent once, then "node online" is repeated while the status still reads
// OFFLINE. An empty answer {} leaves the status file alone, whereas {"", 0, ""} empties it. So two
// {} followed by an ONLINE answer give one clearstate and three online calls, and an emptied,
// hence unknown, status ends the loop after one.
TEST(HaCrmNodeOnline, Sequences) {
  struct Case {
    const char* label;
    const char* status;
    std::vector<HaRoot::Answer> online;  // what "node online" does
    CallList crm;
    const char* logged;
  } cases[] = {
      {"online already", "nodeB:ONLINE\n", {}, {}, "Remote node is online"},
      {"offline, comes back and stays",
       "nodeB:OFFLINE\n",
       {{"", 0, "nodeB:ONLINE\n"}},
       {kClear, kOnline},
       nullptr},
      {"offline, comes back unknown", "nodeB:OFFLINE\n", {{"", 0, ""}}, {kClear, kOnline}, nullptr},
      {"comes back on the third try",
       "nodeB:OFFLINE\n",
       {{}, {}, {"", 0, "nodeB:ONLINE\n"}},
       {kClear, kOnline, kOnline, kOnline},
       nullptr},
      {"offline for good",
       "nodeB:OFFLINE\n",
       {},
       {kClear, kOnline, kOnline, kOnline, kOnline, kOnline},
       "node online timeout: 6"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Cluster root;
    root.NodeStatus(c.status);
    if (!c.online.empty()) root.Answers("crm.online", c.online);
    // The result is 1 even after the timeout, so only the calls and the log tell the cases apart.
    EXPECT_EQ(HACrmNodeOnline(HA_NODE_REMOTE), 1);
    EXPECT_EQ(root.Calls(kCrm), c.crm);
    if (c.logged) {
      EXPECT_TRUE(root.Logged(c.logged));
    }
  }
}

// Each look at the resources is preceded by another standby command, so the number of standbys is
// `checks` plus one: two looks that still find DUMMY_START on nodeB and a third that does not make
// three. A fail-count on the local node turns the result into 0 although the resources have left.
TEST(HaCrmStandby, ResourcesLeave) {
  struct Case {
    const char* label;
    const char* resource;  // runs on nodeB for `checks` looks
    int checks;
    bool failCount;
    int want;
    int standbys;
  } cases[] = {
      {"gone at the third look", "DUMMY_START", 2, false, 1, 3},
      {"gone, but the local node has a fail-count", "DUMMY_START", 2, true, 0, 3},
      {"the last resource holds on", "INFO_SET", 1, false, 1, 2},
      {"nothing ran there", "DRBD", 0, false, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Cluster root;
    // Count and value: `checks` copies of the "still on nodeB" line, none at all when checks is 0.
    // The exit code 234 added next stands for a resource that is not found.
    std::vector<HaRoot::Answer> answers(c.checks, {root.RunsOn(c.resource, "nodeB"), 0, {}});
    answers.push_back({"", 234, {}});
    root.Answers(std::string("locate.") + c.resource, answers);
    if (c.failCount) root.FailCount();
    EXPECT_EQ(HACrmStandby(HA_NODE_REMOTE), c.want);
    EXPECT_EQ(root.Calls(kCrm), CallList(c.standbys, kStandby));
    EXPECT_EQ(root.Logged("Local has failed CRM operation"), c.failCount);
    auto calls = root.Calls(kCrmResource);
    // Needed before the subtraction below, which would be undefined with fewer than five calls.
    ASSERT_GE(calls.size(), 5u);
    // The last five calls are one complete look, in the fixed order in which the resources are
    // checked.
    const CallList lastLook(calls.end() - 5, calls.end());
    EXPECT_EQ(lastLook, (CallList{{"--resource", "DUMMY_START", "--locate"},
                                  {"--resource", "CHECKPOINT_LAST", "--locate"},
                                  {"--resource", "CONF_SYNC", "--locate"},
                                  {"--resource", "DRBD", "--locate"},
                                  {"--resource", "INFO_SET", "--locate"}}));
  }
}

TEST(HaCrmStandby, TimeOutLeavesTheMarker) {
  Cluster root;
  // This answer never changes, so DUMMY_START stays on nodeB and the wait can only end by its
  // limit.
  root.Locate("DUMMY_START", root.RunsOn("DUMMY_START", "nodeB"));
  EXPECT_EQ(HACrmStandby(HA_NODE_REMOTE), 0);
  EXPECT_TRUE(root.Exists("/var/lib/ha/ha_standby_failed-nodeB"));
  EXPECT_TRUE(root.Logged("crm standby timeout (host: nodeB)"));
  auto crm = root.Calls(kCrm);
  // One more than the 1202 looks counted below, as the final call is the clearstate and not
  // another standby.
  EXPECT_EQ(crm.size(), 1203u);
  EXPECT_EQ(crm.back(), kClear);
  EXPECT_EQ(root.Located("DUMMY_START"), 1202u);
}

// A host name is put into a marker path and into the tools' arguments:
// one that could leave the folder or pass for an option names no node.
TEST(HaNodeOperations, UnusableHostNames) {
  for (const char* host : {"../../../etc/passwd", "-nodeB", ""}) {
    SCOPED_TRACE(host);
    Cluster root(host);
    // The status and the resource location are set up for the very name under test, so that
    // without the name check both operations would have a reason to call the tools.
    root.NodeStatus(std::string(host) + ":OFFLINE\n");
    root.Locate("DRBD", root.RunsOn("DRBD", host));
    EXPECT_EQ(HACrmStandby(HA_NODE_REMOTE), 0);
    // As after a timeout, 1 does not mean that the node came online; the empty call lists are the
    // real check.
    EXPECT_EQ(HACrmNodeOnline(HA_NODE_REMOTE), 1);
    EXPECT_TRUE(root.Calls(kCrm).empty());
    EXPECT_TRUE(root.Calls(kCrmResource).empty());
    EXPECT_FALSE(root.Exists("/etc/passwd"));
  }
}

// Both constraints are deleted once, then the CIB is queried to see whether they are gone. A
// constraint still listed is deleted again, up to five times in all, before the timeout is logged.
// The result is 0 in both cases, and the resource parameters are removed either way.
TEST(HaCrmCleanState, CommandsUntilTheCibAgrees) {
  const Args prefer = {"configure", "delete", "cli-prefer-DUMMY_START"};
  struct Case {
    const char* label;
    const char* locations;  // location constraints the crm stub does not remove
    CallList crm;
    const char* logged;
  } cases[] = {
      {"clean CIB", "", {{"configure", "delete", "cli-standby-DUMMY_START"}, prefer}, nullptr},
      {"a location that stays",
       "cli-prefer-DUMMY_START\n",
       {{"configure", "delete", "cli-standby-DUMMY_START"}, prefer, prefer, prefer, prefer, prefer},
       "check cli-prefer-DUMMY_START timeout"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Cluster root;
    // The cibadmin stub reports the constraints in this file, so a name written here looks like
    // one that survived its deletion.
    root.Write(std::string(kBin) + "cib.state", c.locations);
    EXPECT_EQ(HACrmCleanState(), 0);
    EXPECT_EQ(root.Calls(kCrm), c.crm);
    EXPECT_EQ(root.Calls(kCrmResource),
              (CallList{
                  {"--resource", "INFO_SET", "--delete-parameter", "target-role", "--meta"},
                  {"--resource", "CONF_SYNC", "--delete-parameter", "target-role", "--meta"},
                  {"--resource", "CHECKPOINT_LAST", "--delete-parameter", "target-role", "--meta"},
                  {"--resource", "DRBD", "--delete-parameter", "target-role", "--meta"},
                  {"--resource", "DRBD", "--delete-parameter", "is-managed", "--meta"},
              }));
    if (c.logged) {
      EXPECT_TRUE(root.Logged(c.logged));
    }
    EXPECT_FALSE(root.Logged("Failed to lock for clean state"));
  }
}

TEST(HaCrmCleanState, GoesOnWithoutTheLock) {
  Cluster root;
  FILE* held = nullptr;
  // flock treats two separate opens of a file as rivals even within one process, so no helper
  // child is needed to make the lock attempt inside HACrmCleanState fail.
  ASSERT_EQ(HAResourceLock(&held, HA_LOCK_CRM_OPERATION, 0), 0);
  EXPECT_EQ(HACrmCleanState(), 0);
  HAResourceUnlock(&held);
  EXPECT_TRUE(root.Logged("Failed to lock for clean state"));
  // Two deletions here and five parameter removals below are the same work as for a clean CIB with
  // the lock held.
  EXPECT_EQ(root.Calls(kCrm).size(), 2u);
  EXPECT_EQ(root.Calls(kCrmResource).size(), 5u);
}

// DUMMY_END decides the outcome. Running on this node, it is enough by itself; running on the
// partner, it only ends the first wait, and the four other resources must then be found here. A
// fail-count on the local node ends the wait at the first look instead of letting it run to its
// limit.
TEST(HaCrmWaitActive, Sequences) {
  struct Case {
    const char* label;
    std::vector<HaRoot::Answer> end;  // DUMMY_END
    bool restHere;                    // the four others run on nodeA
    bool failCount;
    int want;
    // Looks until DUMMY_END is found plus one more to see where it runs: found at once gives 2,
    // found at the third look gives 4. When it is never found, the limit is reached after 163.
    size_t endLooks;
    const char* logged;
  } cases[] = {
      {"all started here",
       {{"resource DUMMY_END is running on: nodeA\n", 0, {}}},
       false,
       false,
       1,
       2,
       nullptr},
      {"ended there, the rest runs here",
       {{"resource DUMMY_END is running on: nodeB\n", 0, {}}},
       true,
       false,
       1,
       2,
       nullptr},
      {"started at the third look",
       {{"", 234, {}}, {"", 234, {}}, {"resource DUMMY_END is running on: nodeA\n", 0, {}}},
       false,
       false,
       1,
       4,
       nullptr},
      {"not started, the local node failed",
       {{"", 234, {}}},
       false,
       true,
       0,
       1,
       "Local has failed operation"},
      {"ended there, the rest never comes",
       {{"resource DUMMY_END is running on: nodeB\n", 0, {}}},
       false,
       false,
       0,
       2,
       "Timed out on checking all end, try to online again"},
      {"never started", {{"", 234, {}}}, false, false, 0, 163, "Timed out on checking DUMMY_END"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Cluster root;
    // With nodeA already ONLINE there is no reason to send "node online", which the check for an
    // empty crm call list relies on.
    root.NodeStatus("nodeA:ONLINE\nnodeB:ONLINE\n");
    root.Answers("locate.DUMMY_END", c.end);
    if (c.restHere)
      for (const char* r : {"CONF_SYNC", "INFO_SET", "CHECKPOINT_LAST", "DRBD"})
        root.Locate(r, root.RunsOn(r, "nodeA"));
    if (c.failCount) root.FailCount();
    EXPECT_EQ(HACrmWaitActive(), c.want);
    EXPECT_EQ(root.Located("DUMMY_END"), c.endLooks);
    if (c.logged) {
      EXPECT_TRUE(root.Logged(c.logged));
    }
    EXPECT_TRUE(root.Calls(kCrm).empty()) << "this node is online";
  }
}

TEST(HaCrmWaitActive, NoLocalName) {
  HaRoot root;
  root.Running();
  root.Hostname("nodeB");
  // The machine calls itself nodeB, but host1 is empty and host0 is another name, so neither entry
  // identifies it. The wait must fail before it asks for any resource.
  root.Conf({{"host0", "nodeA"}, {"host1", ""}});
  root.StubCrmResource();
  EXPECT_EQ(HACrmWaitActive(), 0);
  EXPECT_TRUE(root.Logged("Failed to get local hostname"));
  EXPECT_TRUE(root.Calls(kCrmResource).empty());
}

// A line counts only if it has exactly three fields and the last is "member"; runs of blanks, tabs
// and a trailing carriage return merely separate or end fields. The result is the number of
// distinct names read, without the caller's earlier entries: nodeA twice and nodeB once give 2.
// Names are added to the set, not swapped for its content, and a failing tool leaves it untouched
// even if it printed a valid line.
TEST(HaCrmNodeListGet, MemberLines) {
  struct Case {
    const char* label;
    const char* out;
    int rc;
    int want;
    std::set<std::string> after;  // the caller's set held "old" before
  } cases[] = {
      {"member, lost and empty", "1 nodeA member\n2 nodeB lost\n\n", 0, 1, {"old", "nodeA"}},
      {"other field counts and blanks",
       "1 nodeA\n1 nodeA member x\n \t\n  3   nodeC\tmember  \r\n",
       0,
       1,
       {"old", "nodeC"}},
      {"a name twice",
       "1 nodeA member\n1 nodeA member\n2 nodeB member\n",
       0,
       2,
       {"old", "nodeA", "nodeB"}},
      {"nothing", "", 0, 0, {"old"}},
      {"the tool failed", "1 nodeA member\n", 1, -1, {"old"}},
      {"exit 255", "1 nodeA member\n", 255, -1, {"old"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Cluster root;
    root.Answers("list", {{c.out, c.rc, {}}});
    std::set<std::string> nodes = {"old"};
    EXPECT_EQ(HACrmNodeListGet(&nodes), c.want);
    EXPECT_EQ(nodes, c.after);
    EXPECT_EQ(root.Calls(kCrmNode), CallList{{"--list"}});
  }
  EXPECT_EQ(HACrmNodeListGet(nullptr), -1);
}

// Picks the calls whose first argument matches, keeping their order, so that deletions can be
// compared without the queries made between them. A call without arguments is skipped before its
// first element is read.
CallList Only(const CallList& calls, const std::string& first) {
  CallList out;
  for (const auto& c : calls)
    if (!c.empty() && c[0] == first) out.push_back(c);
  return out;
}

// A missing partner makes the call fail without touching any node, yet the location rules are
// still deleted, starting with RULE_SYNC_DONE and ending with RULE_TEMP.
TEST(HaUnbindRemote, NoRemoteStillRemovesItsRules) {
  Cluster root("");
  EXPECT_EQ(HAUnbindRemote("bye"), -1);
  EXPECT_TRUE(root.Logged("No remote already"));
  EXPECT_TRUE(root.Calls(kCrmNode).empty());
  EXPECT_TRUE(root.Calls(kCrm).empty());
  auto deletes = Only(root.Calls(kCib), "--delete");
  EXPECT_EQ(deletes.front(), (Args{"--delete", "--xpath", "//rsc_location[@id='RULE_SYNC_DONE']"}));
  EXPECT_EQ(deletes.back(), (Args{"--delete", "--xpath", "//rsc_location[@id='RULE_TEMP']"}));
  EXPECT_TRUE(root.Logged("crm remove constraint: 2"));
}

// Both failures come before the first crm_node call, so the partner is never told to unbind. The
// cleanup of the rules still runs, as the last check shows.
TEST(HaUnbindRemote, RefusedBeforeAnyMessage) {
  struct Case {
    const char* label;
    const char* host1;
    std::string reason;
    const char* logged;
  } cases[] = {
      {"a name that passes for an option", "-nodeB", "bye", "Failed to get remote hostname"},
      {"a reason that does not fit", "nodeB", std::string(1100, 'r'),
       "Failed to prepare ais msg [rrr"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Cluster root(c.host1);
    EXPECT_EQ(HAUnbindRemote(c.reason.c_str()), -1);
    EXPECT_TRUE(root.Logged(c.logged));
    EXPECT_TRUE(root.Calls(kCrmNode).empty());
    EXPECT_TRUE(root.Logged("crm remove constraint: 2"));
  }
}

TEST(HaUnbindRemote, LeavesAndIsRemovedTwice) {
  struct Case {
    const char* heartbeat;
    const char* nodeId;
  } cases[] = {
      {"169.254.1.1", "16907945"}, {"169.254.1.2", "33685161"}, {"169.254.1.10", "33685161"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.heartbeat);
    Cluster root;
    root.Conf({{"host0", "nodeA"}, {"host1", "nodeB"}, {"drbd_ip1", c.heartbeat}});
    root.NodeStatus("nodeA:ONLINE\nnodeB:ONLINE\n");
    // Sending the message switches nodeB to OFFLINE in the status file, which ends the wait for it
    // to go offline.
    root.Answers("mesg", {{"", 0, "nodeA:ONLINE\nnodeB:OFFLINE\n"}});
    // The first list ends the wait for nodeB to be lost. The second shows it as a member again
    // after the first removal, which forces another round. The third no longer has it, and a
    // fourth query gets that same answer.
    root.Answers("list", {{"1 nodeA member\n2 nodeB lost\n", 0, {}},
                          {"1 nodeA member\n2 nodeB member\n", 0, {}},
                          {"1 nodeA member\n", 0, {}}});
    root.Write(std::string(kBin) + "cib.state", "RULE_SB_nodeB\n");
    EXPECT_EQ(HAUnbindRemote("user asked"), 0);

    const Args remove = {"-R", c.nodeId, "--force"};
    EXPECT_EQ(root.Calls(kCrmNode), (CallList{{"--node", "nodeB", "--mesg", "UNBIND  user asked"},
                                              {"--list"},
                                              remove,
                                              {"--list"},
                                              remove,
                                              {"--list"},
                                              {"--list"}}));
    const CallList once = {{"-F", "node", "fence", "nodeB"},
                           {"-F", "node", "clearstate", "nodeB"},
                           {"node", "delete", "nodeB"}};
    // Each removal round issues the same three crm commands, so two rounds give the sequence twice
    // over.
    CallList twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(root.Calls(kCrm), twice);
    const Args nodes = {"--delete", "--obj_type", "nodes", "--crm_xml", "<node uname=\"nodeB\"/>"};
    const Args status = {"--delete", "--obj_type", "status", "--crm_xml",
                         "<node_state uname=\"nodeB\"/>"};
    auto cib = Only(root.Calls(kCib), "--delete");
    ASSERT_GE(cib.size(), 4u);
    // Only the first four deletions belong to the two rounds; those of the location rules come
    // after them.
    EXPECT_EQ(CallList(cib.begin(), cib.begin() + 4), (CallList{nodes, status, nodes, status}));
    // Count and value again: two identical calls, one for each round.
    EXPECT_EQ(root.Calls(kObjctl), CallList(2, {"-d", "runtime.totem.pg.mrp.srp.members.nodeB"}));
    EXPECT_EQ(root.Read(std::string(kBin) + "cib.state"), "") << "its rules are gone";
    EXPECT_FALSE(root.Logged("Timed out"));
  }
}

TEST(HaUnbindRemote, EveryWaitTimesOut) {
  Cluster root;
  // nodeB stays ONLINE and a member whatever is sent, so the waits for offline, lost and deleted
  // each run to their limit. The call still returns 0, so a caller learns of the timeouts only
  // from the log.
  root.NodeStatus("nodeA:ONLINE\nnodeB:ONLINE\n");
  root.Answers("list", {{"1 nodeA member\n2 nodeB member\n", 0, {}}});
  EXPECT_EQ(HAUnbindRemote("x"), 0);
  for (const char* text :
       {"Timed out on waiting remote offline: nodeB", "Timed out on waiting remote lost: nodeB",
        "Timed out on waiting remote info deleted: nodeB"})
    EXPECT_TRUE(root.Logged(text)) << text;
  auto lines = root.SyslogLines();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) {
                            return l.find("waiting remote offline:nodeB:3....") !=
                                   std::string::npos;
                          }),
            11);
  // 314 in total; the 12 equals the number of corosync-objctl calls below, one for each removal
  // round.
  EXPECT_EQ(Only(root.Calls(kCrmNode), "--list").size(), 302u + 12u);
  EXPECT_EQ(root.Calls(kObjctl).size(), 12u);
}

// A list that cannot be read is no proof that the remote node is gone.
TEST(HaUnbindRemote, FailedListsAreNoRemoval) {
  Cluster root;
  root.NodeStatus("nodeA:ONLINE\nnodeB:OFFLINE\n");
  // The first list, without nodeB, ends the wait for it to be lost. Each later one fails with exit
  // code 1, so no removal is ever confirmed and all 12 rounds are used, just as if nodeB were
  // still a member.
  root.Answers("list", {{"1 nodeA member\n", 0, {}}, {"", 1, {}}});
  EXPECT_EQ(HAUnbindRemote("x"), 0);
  EXPECT_TRUE(root.Logged("Failed to get all locations"));
  EXPECT_TRUE(root.Logged("Timed out on waiting remote info deleted: nodeB"));
  EXPECT_EQ(root.Calls(kObjctl).size(), 12u);
}

}  // namespace
}  // namespace vxm::test
