// The cluster pre-hooks on a machine root: which node acts, the tools run
// and their order, and the handler branches they insert, run by the real
// GNU sed and checked by sh.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/root.h"
#include "updater/ha_handler_branches.h"
#include "updater/hook_actions.h"

namespace {

using vxm::test::TestRoot;

// Calls the hook functions directly against a throwaway machine root, where each tool they start
// is a link to the real program or a stub that records its arguments. HAHooks judges a hook by its
// return code, the recorded calls, the syslog lines and the working copy at /tmp/ha/handle_ais.sh,
// while the installed handler must stay as it was. The package and the built-in installation each
// have their own pre-hook, and the other one must return 0 without acting. HandlerBranch goes
// further and executes a handler edited by the check-request sed program.
constexpr const char* kPkgTool = "/var/packages/TwinGuard/target/sbin/vornha";
constexpr const char* kPkgHandler = "/var/packages/TwinGuard/target/sbin/handle_ais.sh";
constexpr const char* kBuiltinTool = "/usr/vorn/vornha/sbin/vornha";
constexpr const char* kBuiltinHandler = "/usr/vorn/vornha/sbin/handle_ais.sh";

// A handler as the cluster ships it: one case branch per message type.
const char kHandler[] =
    "#!/bin/sh\n"
    "HA_PREFIX=${HA_PREFIX:-/usr/vorn/vornha}\n"
    "HA_BIN=${HA_BIN:-$HA_PREFIX/sbin/vornha}\n"
    "REMOTE_HOST=${REMOTE_HOST:-nodeB}\n"
    "vornha_log() { echo \"$*\" >> \"$HANDLER_LOG\"; }\n"
    "type=$(dd if=\"$1\" bs=1 count=8 2>/dev/null)\n"
    "case \"$type\" in\n"
    "\"P_CHKREQ\")\n"
    "\tvornha_log notice \"old check\"\n"
    "\t;;\n"
    "\"START   \")\n"
    "\tvornha_log notice \"old start\"\n"
    "\t;;\n"
    "\"STRUCT  \")\n"
    "\tvornha_log notice \"struct\"\n"
    "\t;;\n"
    "esac\n";

// Body of the stub for either cluster tool. An empty status prints a bare newline and still exits
// 0, which is how a test makes the status unreadable. An option without a branch here, such as
// --send-webapi-to-remote, prints nothing and succeeds. The status is pasted between single
// quotes, so it must not contain one.
std::string VornhaScript(const std::string& status) {
  return "case \"$1\" in\n"
         "--status) printf '%s\\n' '" +
         status +
         "' ;;\n"
         "--remote-name) echo nodeB ;;\n"
         "--remote-drbdip) echo 169.254.1.2 ;;\n"
         "esac\n";
}

class HAHooks : public ::testing::Test {
 protected:
  // Sets up the active node of a running cluster, with no cluster tool yet; a test adds one with
  // PackageVariant or BuiltinVariant. cp and sed are real because the tests read the handler copy
  // they produce, while rsync and crm_node are stubs because they would contact the partner.
  void SetUp() override {
    root_.Write("/tmp/.ha.running", "");
    root_.Write("/tmp/ha_role_active", "");
    root_.Mkdir("/tmp/ha");
    root_.LinkTool("/bin/cp");
    root_.LinkTool("/bin/sed");
    root_.StubTool("/usr/bin/rsync");
    root_.StubTool("/bin/crm_node");
  }

  // May be called again on the same root: it rewrites the stub, so the tool then reports the new
  // status.
  void PackageVariant(const std::string& status = "healthy") {
    root_.Write("/var/packages/TwinGuard/INFO", "version=\"2.0.0-0550\"\n");
    root_.Write(kPkgHandler, kHandler, 0755);
    root_.StubTool(kPkgTool, TestRoot::Stub{"", 0, VornhaScript(status)});
  }

  // Writes no INFO file for the package. In this state UPDTHookHAPreRemote does the work and
  // UPDTHookHAPre returns 0 without acting.
  void BuiltinVariant(const std::string& status = "healthy") {
    root_.Write(kBuiltinHandler, kHandler, 0755);
    root_.StubTool(kBuiltinTool, TestRoot::Stub{"", 0, VornhaScript(status)});
  }

  // Gives the argument lists without the program name, oldest call first. It asks the fixture's
  // root only; a test that builds its own TestRoot has to query that one.
  std::vector<std::vector<std::string>> Calls(const char* tool) { return root_.StubCalls(tool); }

  TestRoot root_;
};

TEST_F(HAHooks, NothingRunsOffTheActiveNode) {
  struct Case {
    const char* name;
    bool running, active;
  } cases[] = {{"cluster not running", false, false}, {"passive node", true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The hooks take no root argument, so these expectations hold only if the root built last is
    // the one they act on.
    TestRoot root;
    if (c.running)
      root.Write("/tmp/.ha.running", "");
    else
      root.Write("/tmp/.ha.not.running", "");
    if (c.active) root.Write("/tmp/ha_role_active", "");
    root.Write("/var/packages/TwinGuard/INFO", "version=\"2.0.0-0550\"\n");
    root.StubTool(kPkgTool);
    root.StubTool(kBuiltinTool);
    root.StubTool("/bin/cp");
    EXPECT_EQ(UPDTHookHAPre(), 0);
    EXPECT_EQ(UPDTHookHAPreRemote(), 0);
    EXPECT_EQ(UPDTHookCopyHAInfo(), 0);
    // Both cluster tools record under one name; only the disk-information
    // copy runs, and only where the cluster runs.
    EXPECT_TRUE(root.StubCalls(kPkgTool).empty());
    EXPECT_EQ(root.StubCalls("/bin/cp").size(), c.running ? 1u : 0u);
  }
}

// A status other than healthy skips the hook with success, but no status at all is an error.
// Neither may reach rsync. The rows share one root and its syslog, which works because each
// expects a different line.
TEST_F(HAHooks, StatusDecides) {
  struct Case {
    const char* status;
    int rc;
    const char* line;
  } cases[] = {
      {"warning", 0, "HA is not healthy(warning), skip run pre hook"},
      {"", -1, "Failed to get HA status"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    PackageVariant(c.status);
    EXPECT_EQ(UPDTHookHAPre(), c.rc);
    EXPECT_TRUE(vxm::test::Contains(root_.SyslogLines(), c.line));
    EXPECT_TRUE(Calls("/usr/bin/rsync").empty());
  }
}

TEST_F(HAHooks, PackageVariantPatchesAndSyncs) {
  PackageVariant();
  ASSERT_EQ(UPDTHookHAPre(), 0);
  EXPECT_EQ(UPDTHookHAPreRemote(), 0);  // the other variant stays out
  const auto tool = Calls(kPkgTool);
  // Four calls in all, the web API message being the last. The count also shows that the
  // UPDTHookHAPreRemote call above added none.
  ASSERT_EQ(tool.size(), 4u);
  EXPECT_EQ(tool[3], (std::vector<std::string>{"--send-webapi-to-remote", "VORN.Core.Upgrade",
                                               "status", "1"}));
  const auto rsync = Calls("/usr/bin/rsync");
  ASSERT_EQ(rsync.size(), 1u);
  // The address in the target is the stub's answer to --remote-drbdip. The source is a path on the
  // host, while the password file keeps its path as seen on the machine.
  EXPECT_EQ(rsync[0], (std::vector<std::string>{
                          "--port=874", "-ltsRcp",
                          "--password-file=/var/packages/TwinGuard/etc/confsync/rsync.pw",
                          root_.Host("/tmp/ha/handle_ais.sh"), "root@169.254.1.2::vornha_root"}));
  EXPECT_TRUE(Calls("/bin/crm_node").empty());
  const std::string patched = root_.Read("/tmp/ha/handle_ais.sh");
  // The shell runs the first matching case branch only, so an inserted branch has to stand before
  // the old one to take effect. Text that was never inserted gives npos, the largest value, and
  // fails the comparison as well.
  EXPECT_LT(patched.find("[check patch_new]"), patched.find("old check"));
  EXPECT_LT(patched.find("[upg start for passive_vxm]"), patched.find("old start"));
  EXPECT_EQ(root_.Read(kPkgHandler), kHandler);
  // With -n the shell only parses the script, so a broken insertion shows up without running any
  // branch.
  auto check = vxm::test::RunCommand({"/bin/sh", "-n", root_.Host("/tmp/ha/handle_ais.sh")});
  EXPECT_EQ(check.rc, 0) << check.err;
  // A second run starts again from the installed handler.
  ASSERT_EQ(UPDTHookHAPre(), 0);
  // Had the second run edited the already patched copy, the branches would be in it twice and the
  // texts would differ.
  EXPECT_EQ(root_.Read("/tmp/ha/handle_ais.sh"), patched);
}

TEST_F(HAHooks, BuiltinVariantSendsAfterTheCopy) {
  BuiltinVariant();
  ASSERT_EQ(UPDTHookHAPreRemote(), 0);
  EXPECT_EQ(UPDTHookHAPre(), 0);
  const auto crm = Calls("/bin/crm_node");
  ASSERT_EQ(crm.size(), 1u);
  // The node name is the stub's answer to --remote-name. One call in total also means that
  // UPDTHookHAPre sent nothing.
  EXPECT_EQ(crm[0], (std::vector<std::string>{"--node=nodeB", "--mesg=UPDT_PRE"}));
  EXPECT_EQ(Calls("/usr/bin/rsync").size(), 1u);
  const std::string patched = root_.Read("/tmp/ha/handle_ais.sh");
  EXPECT_LT(patched.find("[UPDT_PRE]"), patched.find("\"STRUCT  \")"));
  auto check = vxm::test::RunCommand({"/bin/sh", "-n", root_.Host("/tmp/ha/handle_ais.sh")});
  EXPECT_EQ(check.rc, 0) << check.err;
}

TEST_F(HAHooks, FailingToolsFail) {
  struct Case {
    const char* failing;
    const char* line;
  } cases[] = {
      {"/usr/bin/rsync", "Failed to sync the updated handle ais file to remote"},
      {"/bin/crm_node", "Failed to send ais to remote"},
      {"/bin/sed", "Failed to sed file: /tmp/ha/handle_ais.sh"},
      {"/bin/cp", "Failed to recover file: /tmp/ha/handle_ais.sh"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.failing);
    // A fresh root for each row, so that neither the removed tool nor the syslog carries over. It
    // repeats what SetUp and BuiltinVariant do, since those fill only root_.
    TestRoot root;
    root.Write("/tmp/.ha.running", "");
    root.Write("/tmp/ha_role_active", "");
    root.Mkdir("/tmp/ha");
    root.LinkTool("/bin/cp");
    root.LinkTool("/bin/sed");
    root.StubTool("/usr/bin/rsync");
    root.StubTool("/bin/crm_node");
    root.Write(kBuiltinHandler, kHandler, 0755);
    root.StubTool(kBuiltinTool, TestRoot::Stub{"", 0, VornhaScript("healthy")});
    // A missing tool exits 255 from the runner.
    root.Remove(c.failing);
    EXPECT_EQ(UPDTHookHAPreRemote(), -1);
    EXPECT_TRUE(vxm::test::Contains(root.SyslogLines(), c.line));
  }
}

TEST_F(HAHooks, CopyHAInfoNeverFails) {
  root_.Write("/tmp/ha/info_hd.remote", "disks");
  root_.Mkdir("/var/lib/ha");
  EXPECT_EQ(UPDTHookCopyHAInfo(), 0);
  EXPECT_EQ(root_.Read("/var/lib/ha/info_hd.remote"), "disks");
  root_.Remove("/tmp/ha/info_hd.remote");
  // With the source gone the copy fails, yet the hook still returns 0 and only logs it.
  EXPECT_EQ(UPDTHookCopyHAInfo(), 0);
  EXPECT_TRUE(vxm::test::Contains(root_.SyslogLines(), "Failed to copy /tmp/ha/info_hd.remote"));
}

// The inserted check branch, run by sh in a private mount namespace whose
// /tmp and /run are empty, answering the partner through a stub crm_node.
class HandlerBranch : public ::testing::Test {
 protected:
  void SetUp() override {
    // The script in Run mounts tmpfs and bind mounts, which needs root. A container may deny that
    // even to root, so unshare is tried as well.
    if (::geteuid() != 0 ||
        vxm::test::RunCommand({"/usr/bin/unshare", "-m", "--propagation", "private", "true"}).rc !=
            0)
      GTEST_SKIP() << "needs a private mount namespace";
    root_.Write("/handler.sh", kHandler, 0755);
    root_.LinkTool("/bin/sed");
    // Inside the namespace the root is seen at kIn only: the empty /tmp may
    // hide the folder the root lives in.
    root_.Write("/stubbin/crm_node",
                "#!/bin/sh\nf=${2#--mesg=-fIlE-:}; cp \"$f\" " + In("/answer") + "; touch " +
                    In("/answered") + "\n",
                0755);
    root_.Write("/stubbin/vornwebapi", "#!/bin/sh\necho '{\"data\":{\"allow_upgrade\":true}}'\n",
                0755);
    root_.Write("/stubbin/jq", "#!/bin/sh\necho true\n", 0755);
  }

  // Path of a machine file inside the namespace. Commands started outside it use root_.Host()
  // instead.
  static std::string In(const std::string& p) { return std::string(kIn) + p; }
  static constexpr const char* kIn = "/run/vxm-root";

  // Runs the patched handler on a message; the branch's log and answer.
  void Run(const std::string& type, const std::string& patchPath, const std::string& setup) {
    // Edits /handler.sh in place, so a test that calls Run again must write a fresh handler first
    // or the branch goes in twice.
    ASSERT_EQ(vxm::test::RunCommand({root_.Host("/bin/sed"), "-i", UPDTHandlerProgramCheckRequest(),
                                     root_.Host("/handler.sh")})
                  .rc,
              0);
    // Eight characters of type, eight of right-aligned number, then the path from offset 16,
    // padded with spaces to 512. The handler reads just the first eight bytes as the type, and
    // 4242 comes back in the answer.
    std::string msg = type + "    4242" + patchPath;
    msg.resize(512, ' ');
    root_.Write("/msg", msg);
    // The root is bound under /run before /tmp is covered, because it may itself live in /tmp. The
    // setup runs after that, so its files land in the private /tmp. The loop waits up to 500 times
    // 10 ms, about 5 s, for the stub's mark, which is made after the answer is copied. /tmp is
    // listed last because it vanishes with the namespace; the exit code checked below is that of
    // ls, not the handler's.
    const std::string script =
        "mount -t tmpfs none /run && mkdir " + In("") + " && mount --bind " + root_.path() + " " +
        In("") + " && mount -t tmpfs none /tmp && mkdir -p /tmp/ha && " + setup + " && cp " +
        In("/msg") + " /tmp/ha/msg && PATH=" + In("/stubbin") + ":$PATH HANDLER_LOG=" +
        In("/log") + " sh " + In("/handler.sh") + " /tmp/ha/msg; i=0; while [ ! -e " +
        In("/answered") + " ] && [ $i -lt 500 ]; do sleep 0.01; i=$((i+1)); done; ls /tmp > " +
        In("/tmp-left");
    auto r = vxm::test::RunCommand(
        {"/usr/bin/unshare", "-m", "--propagation", "private", "/bin/sh", "-c", script});
    ASSERT_EQ(r.rc, 0) << r.err;
  }

  TestRoot root_;
};

TEST_F(HandlerBranch, NewCheckBranchWinsAndAnswers) {
  Run("P_CHKREQ", "/tmp/p.pat", "echo patch > /tmp/p.pat");
  const std::string log = root_.Read("/log");
  EXPECT_NE(log.find("[check patch_new]"), std::string::npos);
  EXPECT_EQ(log.find("old check"), std::string::npos);
  // No vornupgrade in the namespace: the check fails (3) and the patch goes.
  EXPECT_EQ(root_.Read("/answer"), "P_CHKRES\n4242\n3");
  EXPECT_NE(log.find("move patch and try again"), std::string::npos);
  EXPECT_EQ(root_.Read("/tmp-left").find("p.pat"), std::string::npos);
}

TEST_F(HandlerBranch, PathsThatLeaveAreRefused) {
  for (const char* path : {"/tmp/../tmp/p.pat", "tmp/p.pat"}) {
    SCOPED_TRACE(path);
    // A mark left by the previous path would end the wait before the new answer is there.
    root_.Remove("/answered");
    root_.Write("/handler.sh", kHandler, 0755);
    // The patch exists, and the first path does lead to it, so that refusal comes from the way the
    // path is written and not from a missing file.
    Run("P_CHKREQ", path, "cd /tmp && echo patch > /tmp/p.pat");
    EXPECT_EQ(root_.Read("/answer"), "P_CHKRES\n4242\n1");
    EXPECT_NE(root_.Read("/log").find("refused patch path from the partner"), std::string::npos);
    EXPECT_NE(root_.Read("/tmp-left").find("p.pat"), std::string::npos);
  }
}

}  // namespace
