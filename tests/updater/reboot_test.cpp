#include "updater/reboot.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/bios.h"
#include "platform/clock.h"
#include "platform/io.h"
#include "platform/sys.h"
#include "support/bios.h"
#include "support/root.h"
#include "vlibc/conf.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using vxm::test::BiosRequests;
using vxm::test::Contains;
using vxm::test::MakeBios;
using vxm::test::TestRoot;

constexpr const char* kOriginal = "#!/bin/sh\n# the machine's own reboot\n";
constexpr const char* kPatchFolder = "/volume1/upd@te";
constexpr const char* kPatchUpdater = "#!/bin/sh\n# the patch's updater\n";

// /sbin/reboot with poweroff and halt linked to it, and the tools the
// replacement runs.
void Tools(const TestRoot& root, bool installed) {
  root.Write("/sbin/reboot", kOriginal, 0755);
  for (const char* link : {"/sbin/poweroff", "/sbin/halt"})
    ASSERT_EQ(vxm::sys::symlink("/sbin/reboot", link), 0);
  root.LinkTool("/bin/cp");
  root.LinkTool("/bin/ln");
  if (installed) root.Mkdir("/initrd");
}

// The tools, and the working directory in the patch folder beside its
// updater, as the updater stands when it calls the replacement.
struct InPatchFolder {
  explicit InPatchFolder(bool installed) {
    Tools(root, installed);
    root.Write(std::string(kPatchFolder) + "/updater", kPatchUpdater, 0755);
    EXPECT_TRUE(patch.Enter(kPatchFolder));
  }
  TestRoot root;
  vxm::io::ScopedChdir patch;  // left before the root goes
};

bool IsLinkToReboot(const TestRoot& root, const char* path) {
  std::error_code ec;
  return fs::is_symlink(fs::symlink_status(root.Host(path), ec)) &&
         fs::read_symlink(root.Host(path), ec) == root.Host("/sbin/reboot");
}

bool IsRegular(const TestRoot& root, const char* path) {
  std::error_code ec;
  return fs::is_regular_file(fs::symlink_status(root.Host(path), ec));
}

// Every tool as it was before the replacement, and nothing left beside them.
void ExpectOriginal(const TestRoot& root) {
  EXPECT_TRUE(IsRegular(root, "/sbin/reboot"));
  EXPECT_EQ(root.Read("/sbin/reboot"), kOriginal);
  EXPECT_TRUE(IsLinkToReboot(root, "/sbin/poweroff"));
  EXPECT_TRUE(IsLinkToReboot(root, "/sbin/halt"));
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(root.Host("/sbin")))
    names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"halt", "poweroff", "reboot"}));
}

TEST(RebootReplacement, ReplaceAndRestore) {
  for (bool installed : {true, false}) {
    SCOPED_TRACE(installed ? "installed system" : "installation environment");
    InPatchFolder machine(installed);
    const TestRoot& root = machine.root;
    ASSERT_EQ(UPDTReplaceRebootBinaries(), 0);
    EXPECT_EQ(root.Read("/sbin/reboot.bak"), kOriginal);
    ASSERT_TRUE(IsRegular(root, "/sbin/reboot"));
    // The patch folder's updater, not the program that called.
    EXPECT_EQ(root.Read("/sbin/reboot"), kPatchUpdater);
    EXPECT_TRUE(::access(root.Host("/sbin/reboot").c_str(), X_OK) == 0);
    for (const char* tool : {"/sbin/poweroff", "/sbin/halt"}) {
      SCOPED_TRACE(tool);
      if (installed) {
        EXPECT_TRUE(IsRegular(root, tool));
        EXPECT_EQ(root.Read(tool), kOriginal);
      } else {
        EXPECT_TRUE(IsLinkToReboot(root, tool));
      }
    }
    EXPECT_FALSE(root.Exists("/sbin/poweroff.old"));
    EXPECT_FALSE(root.Exists("/sbin/halt.old"));

    ASSERT_EQ(UPDTRestoreRebootBinaries(), 0);
    ExpectOriginal(root);
  }
}

TEST(RebootReplacement, FailedCopyPutsEveryToolBack) {
  struct Case {
    const char* name;
    bool installed;
    const char* failingDestination;  // the copy to this path fails
    const char* message;
  };
  const Case cases[] = {
      {"poweroff copy", true, "*/sbin/poweroff", "failed to create new poweroff."},
      {"halt copy", true, "*/sbin/halt", "failed to create new halt."},
      {"reboot copy", true, "*/sbin/reboot", "failed to create new reboot."},
      {"reboot copy, installation environment", false, "*/sbin/reboot",
       "failed to create new reboot."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    InPatchFolder machine(c.installed);
    const TestRoot& root = machine.root;
    // A copy that leaves half a file behind before it fails.
    root.StubTool("/bin/cp",
                  {"", 0,
                   std::string("eval dst=\\${$#}; case \"$dst\" in ") + c.failingDestination +
                       ") echo partial > \"$dst\"; exit 3;; esac; exec /bin/cp \"$@\""});
    EXPECT_EQ(UPDTReplaceRebootBinaries(), 3);
    EXPECT_TRUE(Contains(root.SyslogLines(), c.message));
    ExpectOriginal(root);
    EXPECT_EQ(UPDTRestoreRebootBinaries(), -1);  // nothing to restore
    EXPECT_TRUE(Contains(root.SyslogLines(), "backup file does not exist."));
  }
}

TEST(RebootReplacement, NoUpdaterInTheWorkingDirectoryPutsEveryToolBack) {
  for (bool installed : {true, false}) {
    SCOPED_TRACE(installed ? "installed system" : "installation environment");
    InPatchFolder machine(installed);
    const TestRoot& root = machine.root;
    root.Remove(std::string(kPatchFolder) + "/updater");
    EXPECT_GT(UPDTReplaceRebootBinaries(), 0);
    EXPECT_TRUE(Contains(root.SyslogLines(), "failed to create new reboot."));
    ExpectOriginal(root);
  }
}

TEST(RebootReplacement, EarlierBackupIsNeverOverwritten) {
  TestRoot root;
  Tools(root, true);
  root.Write("/sbin/reboot.bak", "the original from an earlier replacement");
  EXPECT_EQ(UPDTReplaceRebootBinaries(), -1);
  EXPECT_TRUE(Contains(root.SyslogLines(), "failed to backup reboot binary."));
  EXPECT_EQ(root.Read("/sbin/reboot.bak"), "the original from an earlier replacement");
  EXPECT_EQ(root.Read("/sbin/reboot"), kOriginal);
}

TEST(RebootReplacement, MissingRebootIsNotReplaced) {
  TestRoot root;
  root.LinkTool("/bin/cp");
  root.Mkdir("/sbin");
  EXPECT_EQ(UPDTReplaceRebootBinaries(), -1);
  EXPECT_TRUE(Contains(root.SyslogLines(), "failed to backup reboot binary."));
  EXPECT_FALSE(root.Exists("/sbin/reboot"));
}

TEST(RebootReplacement, UnmovablePoweroffKeepsReboot) {
  TestRoot root;
  Tools(root, true);
  root.Remove("/sbin/poweroff");
  EXPECT_EQ(UPDTReplaceRebootBinaries(), -1);
  EXPECT_TRUE(Contains(root.SyslogLines(), "failed to remove original poweroff."));
  EXPECT_EQ(root.Read("/sbin/reboot"), kOriginal);
  EXPECT_FALSE(root.Exists("/sbin/reboot.bak"));
  EXPECT_TRUE(IsLinkToReboot(root, "/sbin/halt"));
}

TEST(RebootReplacement, FailedLinkOnRestore) {
  InPatchFolder machine(true);
  const TestRoot& root = machine.root;
  ASSERT_EQ(UPDTReplaceRebootBinaries(), 0);
  root.StubTool("/bin/ln", 2);
  EXPECT_EQ(UPDTRestoreRebootBinaries(), 2);
  EXPECT_TRUE(Contains(root.SyslogLines(), "failed to restore poweroff."));
  EXPECT_EQ(root.Read("/sbin/reboot"), kOriginal);
}

TEST(PowerOnTime, MinutesAhead) {
  struct Case {
    int hour, minute, second, offset;
    int wantHour, wantMinute;
  };
  const Case cases[] = {
      {10, 59, 45, 2, 11, 2},  // system clock
      {10, 59, 45, 1, 11, 1},  // BIOS clock
      {23, 58, 10, 2, 0, 0},  {23, 59, 30, 1, 0, 1},  {12, 0, 29, 1, 12, 1},
      {12, 0, 30, 1, 12, 2},  {12, 57, 59, 2, 13, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.hour) + ":" + std::to_string(c.minute) + ":" +
                 std::to_string(c.second) + " +" + std::to_string(c.offset));
    auto at = updt::reboot::PowerOnAfter(c.hour, c.minute, c.second, c.offset);
    EXPECT_EQ(at.hour, c.wantHour);
    EXPECT_EQ(at.minute, c.wantMinute);
  }
}

class PowerOn : public ::testing::Test {
 protected:
  void SetUp() override {
    vxm::clock::SetScale(0);
    VLIBCConfResetCache();  // no serial line: the BIOS device takes the control codes
    ::setenv("TZ", "UTC0", 1);
    ::tzset();
    root_.StubTool("/sbin/poweroff");
  }
  void TearDown() override {
    vxm::clock::SetScale(1);
    VLIBCConfResetCache();
    ::unsetenv("TZ");
    ::tzset();
  }

  // The one schedule entry sent, as {hour, minute}; {-1, -1} when none.
  std::pair<int, int> Scheduled() {
    for (const auto& r : BiosRequests(root_)) {
      if (r.number != vxm::bios::kSetAutoPowerOn) continue;
      vxm::bios::ScheduleRecord s{};
      std::memcpy(&s, r.bytes.data(), std::min(sizeof s, r.bytes.size()));
      EXPECT_EQ(s.count, 1);
      EXPECT_EQ(s.enabled, 1);
      EXPECT_EQ(s.entries[0].weekday, 127);
      return {s.entries[0].hour, s.entries[0].minute};
    }
    return {-1, -1};
  }

  // A process named name that runs until it is killed.
  pid_t Spawn(const std::string& name) {
    const std::string bin = root_.Host("/bin/" + name);
    fs::create_directories(fs::path(bin).parent_path());
    fs::copy_file("/bin/sleep", bin, fs::copy_options::overwrite_existing);
    std::vector<char*> argv{const_cast<char*>(name.c_str()), const_cast<char*>("600"), nullptr};
    pid_t pid = -1;
    EXPECT_EQ(::posix_spawn(&pid, bin.c_str(), nullptr, nullptr, argv.data(), environ), 0);
    // Until exec has happened the child still bears the test's name.
    for (int i = 0; i < 200; ++i) {
      std::string comm =
          vxm::test::RunCommand({"/bin/cat", "/proc/" + std::to_string(pid) + "/comm"}).out;
      if (comm == name + "\n") break;
      ::usleep(5000);
    }
    return pid;
  }

  TestRoot root_;
};

TEST_F(PowerOn, FromTheBiosClockInTheInstallationEnvironment) {
  MakeBios(root_, {{"clock", "10:59:45"}});
  EXPECT_EQ(UPDTDoReboot("/sbin/reboot"), 0);
  EXPECT_EQ(Scheduled(), std::make_pair(11, 1));
  auto sent = BiosRequests(root_);
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0].number, vxm::bios::kGetClock);
  EXPECT_EQ(sent[2].number, vxm::bios::kExternalControl);
  EXPECT_EQ(root_.StubCalls("/sbin/poweroff").size(), 1u);
}

TEST_F(PowerOn, FromTheSystemClockOnTheInstalledSystem) {
  MakeBios(root_, {{"clock", "10:59:45"}});
  root_.Mkdir("/initrd");
  auto now = [] {
    time_t t = ::time(nullptr);
    struct tm tm {};
    ::gmtime_r(&t, &tm);
    auto at = updt::reboot::PowerOnAfter(tm.tm_hour, tm.tm_min, tm.tm_sec, 2);
    return std::make_pair(at.hour, at.minute);
  };
  auto before = now();
  EXPECT_EQ(UPDTWaitEnvmdAndSetPowerOn(), 0);
  auto after = now();
  auto got = Scheduled();
  EXPECT_TRUE(got == before || got == after);
  for (const auto& r : BiosRequests(root_)) EXPECT_NE(r.number, vxm::bios::kGetClock);
}

TEST_F(PowerOn, NotCalledAsReboot) {
  MakeBios(root_, {{"clock", "10:59:45"}});
  for (const char* name : {"updater", "/volume1/upd@te/updater", "reboot.sh", "/sbin/reboot/x"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(UPDTDoReboot(name), 1);
  }
  EXPECT_EQ(UPDTDoReboot(nullptr), -1);
  EXPECT_TRUE(Contains(root_.SyslogLines(), "Invalid parameter."));
  EXPECT_TRUE(BiosRequests(root_).empty());
  EXPECT_TRUE(root_.StubCalls("/sbin/poweroff").empty());
}

TEST_F(PowerOn, NoPowerOffWithoutTheNextPowerOn) {
  struct Case {
    const char* name;
    vxm::test::KeyValues bios;  // empty: no BIOS device
    const char* message;
  };
  const Case cases[] = {
      {"no BIOS device", {}, "Failed to get device."},
      {"clock unreadable", {{"fail", "0xC0074B05"}}, "Failed to get current time."},
      {"schedule refused",
       {{"clock", "10:00:00"}, {"fail", "0xC1344B13"}},
       "Failed to set next power-on. please do it manually."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestRoot root;
    root.StubTool("/sbin/poweroff");
    if (!c.bios.empty()) MakeBios(root, c.bios);
    EXPECT_EQ(UPDTDoReboot("reboot"), 0);
    EXPECT_TRUE(Contains(root.SyslogLines(), c.message));
    EXPECT_TRUE(root.StubCalls("/sbin/poweroff").empty());
  }
}

TEST_F(PowerOn, EnvmdIsWaitedForThenKilled) {
  MakeBios(root_, {{"clock", "08:00:00"}});
  pid_t pid = Spawn("envmd");
  root_.Write("/var/run/envmd.pid", std::to_string(pid) + "\n");
  EXPECT_EQ(UPDTWaitEnvmdAndSetPowerOn(), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  auto lines = root_.SyslogLines();
  for (int left = 5; left >= 1; --left)
    EXPECT_TRUE(Contains(lines, "Waiting for envmd terminatation --- " + std::to_string(left)));
  EXPECT_TRUE(Contains(lines, "Send SIGKILL to Envmd"));
  EXPECT_EQ(Scheduled(), std::make_pair(8, 1));
}

TEST_F(PowerOn, PidFileNamingAnotherProcessKillsNothing) {
  MakeBios(root_, {{"clock", "08:00:00"}});
  pid_t pid = Spawn("sleep");
  root_.Write("/var/run/envmd.pid", std::to_string(pid) + "\n");
  EXPECT_EQ(UPDTWaitEnvmdAndSetPowerOn(), 0);
  int status = 0;
  EXPECT_EQ(::waitpid(pid, &status, WNOHANG), 0) << "the process was killed";
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &status, 0);
  EXPECT_FALSE(Contains(root_.SyslogLines(), "Waiting for envmd"));
  EXPECT_FALSE(Contains(root_.SyslogLines(), "SIGKILL"));
  EXPECT_EQ(Scheduled(), std::make_pair(8, 1));
}

TEST_F(PowerOn, NoDaemonNoWait) {
  for (const char* pidFile : {"", "0\n", "garbage\n", "999999999\n"}) {
    SCOPED_TRACE(pidFile);
    TestRoot root;
    MakeBios(root, {{"clock", "08:00:00"}});
    if (*pidFile) root.Write("/var/run/envmd.pid", pidFile);
    EXPECT_EQ(UPDTWaitEnvmdAndSetPowerOn(), 0);
    EXPECT_FALSE(Contains(root.SyslogLines(), "Waiting for envmd"));
  }
}

}  // namespace
