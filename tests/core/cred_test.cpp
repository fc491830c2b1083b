/*
 * Checks how the credential functions move a process to another user, chosen by passwd entry, by
 * name or by the owner of an executable, and when they refuse. The body given to RunInChild
 * returns an empty string when all is well and otherwise a text naming what went wrong, which the
 * parent compares with "". Ids are read before and after a call through Current, and log lines are
 * collected in logs_ by a sink set in SetUp. Without root, tests either skip or keep to the cases
 * that do not need it.
 */
#include "vlibc/cred.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "platform/log.h"
#include "support/child.h"
#include "support/root.h"

namespace {

using vxm::test::RunInChild;

// Holds real, effective and saved ids together, because a user id of 0 left in any of the three
// lets the process take root back through setresuid.
struct Ids {
  uid_t ru, eu, su;
  gid_t rg, eg, sg;
  bool operator==(const Ids&) const = default;
  std::string Text() const {
    return "uid " + std::to_string(ru) + "/" + std::to_string(eu) + "/" + std::to_string(su) +
           " gid " + std::to_string(rg) + "/" + std::to_string(eg) + "/" + std::to_string(sg);
  }
};

Ids Current() {
  Ids ids{};
  ::getresuid(&ids.ru, &ids.eu, &ids.su);
  ::getresgid(&ids.rg, &ids.eg, &ids.sg);
  return ids;
}

// The state after a full switch: the three user ids and the three group ids all come from the
// passwd entry, so nothing of the former user remains.
Ids AllOf(const passwd& pw) {
  return {pw.pw_uid, pw.pw_uid, pw.pw_uid, pw.pw_gid, pw.pw_gid, pw.pw_gid};
}

// Empty on a match, so checks can be joined with + and the sum is empty only when all of them
// passed.
std::string Expect(const char* what, const Ids& got, const Ids& want) {
  return got == want ? "" : std::string(what) + ": " + got.Text() + ", wanted " + want.Text();
}

// Takes one capability from the effective and the permitted set; once it is gone from the
// permitted set the process cannot raise it again, so this belongs in a child. Version 3 of the
// interface spreads 64 capabilities over two words of 32 bits: CAP_SETUID is 7, which selects word
// 0 and bit 7.
bool DropCapability(int cap) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2];
  if (::syscall(SYS_capget, &header, data) != 0) return false;
  data[cap / 32].effective &= ~(1u << (cap % 32));
  data[cap / 32].permitted &= ~(1u << (cap % 32));
  return ::syscall(SYS_capset, &header, data) == 0;
}

// Credentials belong to the whole process, so every switch runs in a
// forked child; the child's log lines are checked there.
class CredTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The sink holds a pointer to this fixture, so TearDown has to put an empty one in its place
    // before the object goes.
    vxm::log::SetSink([this](int priority, const std::string& message) {
      logs_.push_back("<" + std::to_string(priority) + "> " + message);
    });
    // The assignment copies pointers into storage that the next getpwnam may overwrite. Only
    // pw_name is pointed elsewhere, at a literal, so tests may use the ids and the name of these
    // entries but not their other strings.
    for (auto [name, out] : {std::pair{"daemon", &daemon_}, std::pair{"nobody", &nobody_}}) {
      passwd* pw = ::getpwnam(name);
      if (!pw) GTEST_SKIP() << "no user " << name;
      *out = *pw;
      // The next lookup reuses the library's storage.
      out->pw_name = const_cast<char*>(name);
    }
  }
  void TearDown() override { vxm::log::SetSink({}); }

  // Both ids must be 0; an effective root on top of an ordinary real user does not count.
  static bool NeedRoot() { return ::geteuid() == 0 && ::getuid() == 0; }

  // "" when the line was logged at LOG_AUTH | LOG_ERR.
  std::string Logged(const std::string& text) const {
    // Syslog packs facility and level into one number: LOG_AUTH is 4 << 3, or 32, and LOG_ERR is
    // 3, which makes 35.
    for (const auto& l : logs_)
      if (l == "<35> " + text) return "";
    // The parent does not see lines logged in the child, so a miss returns all of them in its
    // text.
    std::string all;
    for (const auto& l : logs_) all += "\n  " + l;
    return "not logged: " + text + "; logged:" + all;
  }

  vxm::test::TestRoot root_;
  std::vector<std::string> logs_;
  passwd daemon_{}, nobody_{};
};

TEST_F(CredTest, PublicEntriesRefuseWhenRootCannotBeRegained) {
  const bool root = NeedRoot();
  // The file exists, so a failed stat cannot be what makes ResetCredentialsByExecutable return 0.
  root_.Write("/usr/bin/tool", "#!/bin/sh\n", 0755);
  const uid_t nb = nobody_.pw_uid;
  const gid_t ng = nobody_.pw_gid;
  struct Case {
    const char* what;
    gid_t rg, eg, sg;
  } cases[] = {
      {"all ids nobody", ng, ng, ng},
      // Real and saved group root: the group alone must not come back.
      {"user ids nobody, group root", 0, ng, 0},
  };
  // Without root the caller's own ids are the first case.
  for (const Case& c : root ? std::span(cases) : std::span(cases).first(1)) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(RunInChild([&]() -> std::string {
                // Groups go first: once setresuid has given up root, the process may no longer
                // choose its group ids.
                if (root && (::setresgid(c.rg, c.eg, c.sg) != 0 || ::setresuid(nb, nb, nb) != 0))
                  return "cannot drop root";
                const Ids before = Current();
                if (ResetCredentials(daemon_, 0) != 0) return "ResetCredentials passed";
                if (ResetCredentialsByName("daemon", 1) != 0) return "ByName passed";
                if (ResetCredentialsByExecutable("/usr/bin/tool", 1) != 0) return "ByExec passed";
                if (!(Current() == before)) return Expect("ids changed", Current(), before);
                return Logged("ERROR: You shall not pass by ResetCredentials!") +
                       Logged("ERROR: You shall not pass by ResetCredentialsByName!") +
                       Logged("ERROR: You shall not pass by ResetCredentialsByExecutable!");
              }),
              "");
  }
}

TEST_F(CredTest, TemporarySwitchKeepsTheWayBackFullSwitchDoesNot) {
  if (!NeedRoot()) GTEST_SKIP() << "needs root";
  const Ids root{0, 0, 0, 0, 0, 0};
  // A temporary switch touches the effective ids alone. With a daemon uid of 1 the user ids read
  // 0/1/0, and the two zeros are the way back to root.
  Ids temp = root;
  temp.eu = daemon_.pw_uid;
  temp.eg = daemon_.pw_gid;
  struct Case {
    const char* what;
    std::function<int()> call;
    bool temporary;
  } cases[] = {
      {"by name, temporary", [] { return ResetCredentialsByName("daemon", 1); }, true},
      {"by name, full", [] { return ResetCredentialsByName(std::string("daemon"), 0); }, false},
      // Only the low byte of the flag counts.
      {"by name, flag 0x100", [] { return ResetCredentialsByName("daemon", 0x100); }, false},
      {"by entry, temporary", [&] { return ResetCredentials(daemon_, 1); }, true},
      {"by entry, full", [&] { return ResetCredentials(daemon_, 0); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(RunInChild([&]() -> std::string {
                if (c.call() != 1) return "switch failed";
                std::vector<gid_t> groups(64);
                int n = ::getgroups(static_cast<int>(groups.size()), groups.data());
                // Exactly one group may be left, daemon's own; a group kept from root would still
                // open files to the process. A failing getgroups returns -1 and ends here too.
                if (n != 1 || groups[0] != daemon_.pw_gid) return "supplementary groups not set";
                if (c.temporary) {
                  std::string err = Expect("after switch", Current(), temp);
                  if (!err.empty()) return err;
                  if (VLIBICredentialsRegainRoot() != 1) return "root not regained";
                  return Expect("after regain", Current(), root);
                }
                std::string err = Expect("after switch", Current(), AllOf(daemon_));
                if (!err.empty()) return err;
                // After a full switch no id is 0 any more, so a request for root must be refused
                // and leave daemon's ids in place.
                if (ResetCredentialsByName("root", 0) != 0) return "guard let a dropped user pass";
                return Expect("after refusal", Current(), AllOf(daemon_)) +
                       Logged("ERROR: You shall not pass by ResetCredentialsByName!");
              }),
              "");
  }
}

TEST_F(CredTest, ExecutableOwnerGetsRealEffectiveAndSavedIds) {
  if (!NeedRoot()) GTEST_SKIP() << "needs root";
  root_.Write("/usr/bin/tool", "#!/bin/sh\n", 0755);
  root_.Write("/usr/bin/tool0", "#!/bin/sh\n", 0755);
  // The files carry group 1 and group 0, but the expected group is the one in the owner's passwd
  // entry, so the file's own group must not show up in the process.
  ASSERT_EQ(::chown(root_.Host("/usr/bin/tool").c_str(), daemon_.pw_uid, 1), 0);
  ASSERT_EQ(::chown(root_.Host("/usr/bin/tool0").c_str(), daemon_.pw_uid, 0), 0);
  ASSERT_EQ(::symlink("tool", root_.Host("/usr/bin/tool-link").c_str()), 0);
  // lchown changes the link itself, which gives link and target different owners: following it
  // leads to daemon, not following it to nobody.
  ASSERT_EQ(::lchown(root_.Host("/usr/bin/tool-link").c_str(), nobody_.pw_uid, nobody_.pw_gid), 0);
  struct Case {
    const char* path;
    int follow;
    const passwd& owner;
  } cases[] = {
      // Group 1 too: the tool must not be able to take root back.
      {"/usr/bin/tool", 1, daemon_},
      {"/usr/bin/tool0", 0, daemon_},
      {"/usr/bin/tool-link", 1, daemon_},
      {"/usr/bin/tool-link", 0, nobody_},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.path << " follow " << c.follow);
    EXPECT_EQ(RunInChild([&]() -> std::string {
                if (ResetCredentialsByExecutable(std::string(c.path), c.follow) != 1)
                  return "switch failed";
                std::string err = Expect("after switch", Current(), AllOf(c.owner));
                if (!err.empty()) return err;
                // An argument of -1 leaves an id as it is, so this asks for effective uid 0 alone.
                // The kernel would grant it if the real or the saved id were still 0.
                if (::setresuid(-1, 0, -1) == 0) return "root regained";
                return "";
              }),
              "");
  }
}

TEST_F(CredTest, LookupFailuresAreLogged) {
  if (NeedRoot()) {
    // An owner without a passwd entry lets stat succeed and getpwuid fail; the last assertion
    // makes sure that this machine really has no user 54321.
    root_.Write("/usr/bin/orphan", "#!/bin/sh\n", 0755);
    ASSERT_EQ(::chown(root_.Host("/usr/bin/orphan").c_str(), 54321, 54321), 0);
    ASSERT_EQ(::getpwuid(54321), nullptr);
  }
  ASSERT_EQ(::symlink("absent", root_.Host("/usr/bin/dangling").c_str()), 0);
  struct Case {
    // Rows that call the VLIBI functions reach the lookup as any user. The public functions refuse
    // a caller without root first and log a different line, so their rows need root.
    std::function<int()> call;
    std::string line;
    bool needsRoot;
  } cases[] = {
      {[] { return VLIBIResetCredentialsByName("no-such-user-vxm", 0); },
       "ERROR: getpwnam(no-such-user-vxm) [Name not found]", false},
      {[] { return VLIBIResetCredentialsByName(std::string("no-such-user-vxm"), 1); },
       "ERROR: getpwnam(no-such-user-vxm) [Name not found]", false},
      {[] { return VLIBIResetCredentialsByExecutable(nullptr, 1); },
       "ERROR: path shall NOT be NULL", false},
      {[] { return ResetCredentialsByExecutable(nullptr, 1); }, "ERROR: path shall NOT be NULL",
       true},
      {[] { return VLIBIResetCredentialsByExecutable("/usr/bin/absent", 0); },
       "ERROR: stat(/usr/bin/absent) [No such file or directory]", false},
      {[] { return VLIBIResetCredentialsByExecutable(std::string("/usr/bin/dangling"), 1); },
       "ERROR: stat(/usr/bin/dangling) [No such file or directory]", false},
      {[] { return ResetCredentialsByExecutable("/usr/bin/orphan", 1); },
       "ERROR: getpwuid(54321) [UID not found]", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    if (c.needsRoot && !NeedRoot()) continue;
    EXPECT_EQ(RunInChild([&]() -> std::string {
                const Ids before = Current();
                if (c.call() != 0) return "call succeeded";
                return Expect("ids changed", Current(), before) + Logged(c.line);
              }),
              "");
  }
}

TEST_F(CredTest, FailedSwitchIsReported) {
  if (!NeedRoot()) GTEST_SKIP() << "needs root";
  const std::string u = std::to_string(daemon_.pw_uid);
  const std::string g = std::to_string(daemon_.pw_gid);
  // The lost capability decides which step fails: without CAP_SETUID the groups can still be set
  // and setresuid is refused, without CAP_SETGID the switch already ends at initgroups. The second
  // line shows -1 for the real and saved ids, which a temporary switch leaves alone.
  struct Case {
    int droppedCapability;
    int temporary;
    std::string line;
  } cases[] = {
      {CAP_SETUID, 0,
       "ERROR: setresuid(" + u + ", " + u + ", " + u + ") [Operation not permitted]"},
      {CAP_SETUID, 1, "ERROR: setresuid(-1, " + u + ", -1) [Operation not permitted]"},
      {CAP_SETGID, 0, "ERROR: initgroups(daemon, " + g + ") [Operation not permitted]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(RunInChild([&]() -> std::string {
                if (!DropCapability(c.droppedCapability)) return "cannot drop the capability";
                if (ResetCredentialsByName("daemon", c.temporary) != 0) return "switch succeeded";
                return Logged(c.line);
              }),
              "");
  }
}

}  // namespace
