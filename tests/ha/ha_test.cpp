/*
 * Checks the questions about the cluster's state: whether the package runs, which role this
 * machine has, whether the stack is alive, how the two nodes stand, how far binding has come and
 * which addresses belong to the cluster. A case starts from a fresh HaRoot, places markers,
 * settings, pid files or a status file, and compares the answer with what the call left on disk or
 * in the syslog. Several answers also require the package to run, and a negative answer to that is
 * kept in a marker file, so the order of questions and markers matters.
 */
#include "ha/ha.h"

#include <filesystem>
#include <string>

#include "ha_fixture.h"

namespace vxm::test {
namespace {

TEST(HaIsRunning, MarkersAndSettings) {
  enum Marker { kNone, kFile, kDir };
  // `negativeCached` tells whether a regular negative marker exists after the call, whoever made
  // it. In the first row it is there because the row placed it; in "runha missing" the call itself
  // left it.
  struct Case {
    const char* label;
    Marker running, notRunning;
    const char* supportHa;  // nullptr: no key
    const char* runha;
    int want;
    bool negativeCached;
  } cases[] = {
      {"the positive marker wins", kFile, kFile, nullptr, nullptr, 1, true},
      {"negative marker", kNone, kFile, "yes", "yes", 0, true},
      {"both settings yes", kNone, kNone, "yes", "yes", 1, false},
      {"runha missing", kNone, kNone, "yes", nullptr, 0, true},
      {"support_ha no", kNone, kNone, "no", "yes", 0, true},
      {"a folder is no marker", kDir, kNone, nullptr, nullptr, 0, true},
      {"a folder is no negative marker", kNone, kDir, "yes", "yes", 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    HaRoot root;
    auto place = [&](Marker m, const char* path) {
      if (m == kFile) root.Write(path, "");
      if (m == kDir) root.Mkdir(path);
    };
    place(c.running, "/tmp/.ha.running");
    place(c.notRunning, "/tmp/.ha.not.running");
    // The two settings live in different files, support_ha under /etc.defaults and runha under
    // /etc, and both must be "yes" when no marker decides.
    if (c.supportHa)
      root.WriteKeyValues("/etc.defaults/vorninfo.conf", {{"support_ha", c.supportHa}});
    if (c.runha) root.WriteKeyValues("/etc/vorninfo.conf", {{"runha", c.runha}});
    EXPECT_EQ(HAIsRunning(), c.want);
    // Asks for a regular file because the last row has a folder at this path, which must not pass
    // for a kept answer.
    EXPECT_EQ(std::filesystem::is_regular_file(root.Host("/tmp/.ha.not.running")),
              c.negativeCached);
  }
}

TEST(HaIsRunning, NegativeAnswerIsKept) {
  HaRoot root;
  root.WriteKeyValues("/etc.defaults/vorninfo.conf", {{"support_ha", "yes"}});
  EXPECT_EQ(HAIsRunning(), 0);
  root.WriteKeyValues("/etc/vorninfo.conf", {{"runha", "yes"}});
  // The setting now says yes, but the marker left by the first call still answers. Whoever turns
  // the package on must remove that file, as the next step does.
  EXPECT_EQ(HAIsRunning(), 0);
  root.Remove("/tmp/.ha.not.running");
  EXPECT_EQ(HAIsRunning(), 1);
}

TEST(HaMarkers, NeedPackageAndMarker) {
  struct Case {
    const char* marker;
    int (*ask)();
  } cases[] = {{"/tmp/ha_role_active", HAIsRoleActive},
               {"/var/lib/ha/ha.safemode.info", HAIsSafeMode}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.marker);
    HaRoot root;
    root.Write(c.marker, "");
    // The role or safe mode marker alone is not enough while the package does not run. The
    // negative marker is then removed, so that no kept answer gets in the way of the next
    // question.
    EXPECT_EQ(c.ask(), 0);
    root.Remove("/tmp/.ha.not.running");
    root.Running();
    EXPECT_EQ(c.ask(), 1);
    root.Remove(c.marker);
    root.Mkdir(c.marker);
    EXPECT_EQ(c.ask(), 0) << "a folder is no marker";
  }
}

TEST(HaStack, BothProcessesAlive) {
  struct Case {
    bool corosync, pacemaker;
    int want;
    // The line is logged when exactly one of the two processes is missing. With both gone the
    // stack counts as stopped, which is answered with 0 but without an error.
    const char* logged;
  } cases[] = {{true, true, 1, nullptr},
               {true, false, 0, "ERROR. corosync:1. pcmk:0."},
               {false, true, 0, "ERROR. corosync:0. pcmk:1."},
               {false, false, 0, nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.corosync) + std::to_string(c.pacemaker));
    HaRoot root;
    root.Stack(c.corosync, c.pacemaker);
    EXPECT_EQ(HAIsClusterStackAlive(), c.want);
    // Looks for the common prefix first, so the rows without a message prove silence and not just
    // a different text.
    EXPECT_EQ(root.Logged("ERROR. corosync:"), c.logged != nullptr);
    if (c.logged) {
      EXPECT_TRUE(root.Logged(c.logged));
    }
  }
}

TEST(HaClusterState, FromTheTwoNodes) {
  struct Case {
    const char* label;
    bool running, stack;
    const char* host1;
    const char* status;
    HAClusterState state;
    HAClusterUp up;
  } cases[] = {
      {"both online", true, true, "nodeB", "nodeA:ONLINE\nnodeB:ONLINE\n", HA_CLUSTER_BOTH_ONLINE,
       HA_CLUSTER_IS_UP},
      {"right node without status", true, true, "", "nodeA:ONLINE\n", HA_CLUSTER_ONE_NO_STATUS,
       HA_CLUSTER_NO_PASSIVE},
      {"right warning_online", true, true, "nodeB", "nodeA:ONLINE\nnodeB:ONLINE STANDBY\n",
       HA_CLUSTER_UP_OTHER, HA_CLUSTER_IS_UP},
      {"left in error", true, true, "nodeB", "nodeA:ONFAIL ONLINE\nnodeB:ONLINE\n",
       HA_CLUSTER_NODE_ERROR, HA_CLUSTER_IS_DOWN},
      {"stack half alive", true, false, "nodeB", "nodeA:ONLINE\nnodeB:ONLINE\n", HA_CLUSTER_NONE,
       HA_CLUSTER_IS_DOWN},
      {"package not running", false, true, "nodeB", "nodeA:ONLINE\nnodeB:ONLINE\n", HA_CLUSTER_NONE,
       HA_CLUSTER_IS_DOWN},
      {"both offline", true, true, "nodeB", "nodeA:OFFLINE\nnodeB:OFFLINE\n", HA_CLUSTER_UP_OTHER,
       HA_CLUSTER_IS_UP},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    HaRoot root;
    if (c.running) root.Running();
    root.Hostname("nodeA");
    root.Conf({{"host0", "nodeA"}, {"host1", c.host1}});
    // Pacemaker is alive in each row and c.stack switches corosync alone, so false means half a
    // stack.
    root.Stack(c.stack, true);
    root.NodeStatus(c.status);
    EXPECT_EQ(HAClusterStateGet(), c.state);
    EXPECT_EQ(HAIsClusterUp(), c.up);
  }
}

TEST(HaBinding, ProgressAndMarker) {
  // Progress 7 means finished, so it gives binding 0 unless the passive marker exists. A value
  // without digits reads as 0 with success and therefore counts as under way, while a missing key
  // or file is an error and counts as not binding.
  struct Case {
    const char* label;
    const char* status;  // nullptr: no file
    bool passiveMarker;
    int getRc, progress, binding;
  } cases[] = {
      {"finished", "BINDING=\"7\"\n", false, 0, 7, 0},
      {"finished, passive being bound", "BINDING=\"7\"\n", true, 0, 7, 1},
      {"under way", "BINDING=\"3\"\n", false, 0, 3, 1},
      {"no key", "UNBINDING=\"2\"\n", false, -1, 0, 0},
      {"no file", nullptr, false, -1, 0, 0},
      {"no digits", "BINDING=\"x\"\n", false, 0, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    HaRoot root;
    if (c.status) root.Write("/tmp/.ha.status", c.status);
    if (c.passiveMarker) root.Write("/tmp/.ha_passive_is_binding", "");
    // Starts at -1, so the 0 expected in the failing rows shows that the call sets its output even
    // when it fails.
    int progress = -1;
    EXPECT_EQ(HABindingProgressGet(&progress), c.getRc);
    EXPECT_EQ(progress, c.progress);
    EXPECT_EQ(root.Logged("Failed to get binding progress [0x"), c.getRc != 0);
    EXPECT_EQ(HAIsBinding(), c.binding);
  }
}

TEST(HaBinding, SetWritesQuotedValue) {
  HaRoot root;
  ASSERT_EQ(HABindingProgressSet(5), 0);
  ASSERT_EQ(HAUnbindingProgressSet(2), 0);
  // Both progress values share one file, so setting the second must keep the line of the first.
  EXPECT_EQ(root.Read("/tmp/.ha.status"), "BINDING=\"5\"\nUNBINDING=\"2\"\n");
  int progress = 0;
  EXPECT_EQ(HAUnbindingProgressGet(&progress), 0);
  EXPECT_EQ(progress, 2);
  root.Mkdir("/tmp/.ha.status.d");
  root.Remove("/tmp/.ha.status");
  // A folder in place of the file makes the write fail even for the superuser, whom file
  // permissions would not stop.
  root.Mkdir("/tmp/.ha.status");
  EXPECT_EQ(HABindingProgressSet(1), -1);
  EXPECT_TRUE(root.Logged("Failed to set binding progress [0x"));
}

TEST(HaIsClusterAddress, TrimmedLines) {
  HaRoot root;
  root.Running();
  root.Write("/var/lib/ha/ip.local", "10.0.0.1\n");
  root.Write("/var/lib/ha/ip.remote", "  10.0.0.2\r\nsubnet 10.0.0.3 text\n");
  struct Case {
    const char* address;
    int want;
  } cases[] = {{"10.0.0.1", 1}, {"10.0.0.2", 1}, {"10.0.0.3", 0}, {"10.0.0.9", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(HAIsClusterAddress(c.address), c.want);
  }
  EXPECT_EQ(HAIsClusterAddress(nullptr), 0);
  // The address files are still there, so the 0 below comes from the package no longer running.
  root.Remove("/tmp/.ha.running");
  EXPECT_EQ(HAIsClusterAddress("10.0.0.1"), 0);
}

}  // namespace
}  // namespace vxm::test
