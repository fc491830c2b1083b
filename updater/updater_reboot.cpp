#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/command.h"
#include "hw/hw.h"
#include "platform/bios.h"
#include "platform/clock.h"
#include "platform/io.h"
#include "platform/root.h"
#include "platform/sys.h"
#include "updater/reboot.h"
#include "updater/updt_log.h"
#include "vlibc/proc.h"

namespace {

constexpr const char* kSrcReboot = "updater_reboot";
#define LOG(fmt, ...) UPDT_LOG(kSrcReboot, fmt, ##__VA_ARGS__)

constexpr const char* kReboot = "/sbin/reboot";
constexpr const char* kPoweroff = "/sbin/poweroff";
constexpr const char* kHalt = "/sbin/halt";
constexpr const char* kInitrd = "/initrd";
constexpr const char* kEnvmdPidFile = "/var/run/envmd.pid";
constexpr const char* kEnvmdName = "envmd";

std::string BackupOf(const char* path) { return std::string(path) + ".bak"; }

bool Exists(const std::string& path) {
  struct stat st;
  return vxm::sys::lstat(path.c_str(), &st) == 0;
}

// The installed system, not the installation environment.
bool Installed() { return Exists(kInitrd); }

// The exit status of the tool, -1 when it did not run to an end.
int Run(const std::vector<std::string>& argv) {
  return vlibc::RunCommand(argv, VLIBC_FORK_TOOL).exitCode();
}

// Runs the command for poweroff, then for halt: the exit status of the
// first that fails, logged as "failed to <verb> <tool>.".
int ForPoweroffAndHalt(const char* verb,
                       const std::function<std::vector<std::string>(const char*)>& command) {
  for (const auto& [tool, what] : {std::pair{kPoweroff, "poweroff"}, std::pair{kHalt, "halt"}}) {
    int rc = Run(command(tool));
    if (rc != 0) {
      LOG("failed to %s %s.", verb, what);
      return rc;
    }
  }
  return 0;
}

// Tools moved out of the way while their replacements are made, so that a
// failed step can put them back: the machine must keep a working reboot.
class ToolSwap {
 public:
  ToolSwap() = default;
  ToolSwap(const ToolSwap&) = delete;
  ToolSwap& operator=(const ToolSwap&) = delete;
  ~ToolSwap() {
    if (!done_) Undo();
  }

  // Moves the tool to aside; keep: the aside stays after success.
  bool MoveAside(const char* tool, std::string aside, bool keep) {
    if (vxm::sys::rename(tool, aside.c_str()) != 0) return false;
    moved_.push_back({tool, std::move(aside), keep});
    return true;
  }
  // The replacements stay; asides that are not kept go.
  void Commit() {
    done_ = true;
    for (const auto& m : moved_)
      if (!m.keep) vxm::sys::unlink(m.aside.c_str());
  }

 private:
  void Undo() {
    for (auto it = moved_.rbegin(); it != moved_.rend(); ++it) {
      vxm::sys::unlink(it->tool.c_str());
      if (vxm::sys::rename(it->aside.c_str(), it->tool.c_str()) != 0)
        LOG("failed to put back %s from %s.", it->tool.c_str(), it->aside.c_str());
    }
  }

  struct Moved {
    std::string tool, aside;
    bool keep;
  };
  std::vector<Moved> moved_;
  bool done_ = false;
};

// Reads /proc/<pid>/comm: a pid file can outlive its daemon and name
// another process.
bool IsEnvmd(int pid) {
  const std::string path = "/proc/" + std::to_string(pid) + "/comm";
  vxm::UniqueFile f(vxm::sys::fopen(path.c_str(), "re"));
  if (!f) return false;
  char name[64] = {};
  if (!std::fgets(name, sizeof name, f.get())) return false;
  name[std::strcspn(name, "\n")] = '\0';
  return std::strcmp(name, kEnvmdName) == 0;
}

bool EnvmdAlive(int pid) { return VLIBCProcAlive(pid) == 1 && IsEnvmd(pid); }

void WaitForEnvmd() {
  const int pid = VLIBCFileReadUInt(kEnvmdPidFile);
  if (pid <= 0) return;
  for (int left = 5; left >= 1 && EnvmdAlive(pid); --left) {
    LOG("Waiting for envmd terminatation --- %d", left);
    vxm::clock::SleepSeconds(1);
  }
  if (!EnvmdAlive(pid)) return;
  LOG("Send SIGKILL to Envmd");
  ::kill(pid, SIGKILL);
  vxm::clock::SleepSeconds(3);
}

}  // namespace

namespace updt::reboot {

ClockTime PowerOnAfter(int hour, int minute, int second, int offsetMinutes) {
  minute += offsetMinutes + (second > 29 ? 1 : 0);
  if (minute > 59) {
    minute -= 60;
    ++hour;
  }
  if (hour > 23) hour -= 24;
  return {hour, minute};
}

}  // namespace updt::reboot

int UPDTReplaceRebootBinaries(void) {
  const std::string backup = BackupOf(kReboot);
  // A backup left by an earlier replacement holds the original reboot.
  if (Exists(backup)) {
    LOG("failed to backup reboot binary.");
    return -1;
  }
  ToolSwap swap;
  if (!swap.MoveAside(kReboot, backup, true)) {
    LOG("failed to backup reboot binary.");
    return -1;
  }
  if (Installed()) {
    if (!swap.MoveAside(kPoweroff, std::string(kPoweroff) + ".old", false)) {
      LOG("failed to remove original poweroff.");
      return -1;
    }
    if (!swap.MoveAside(kHalt, std::string(kHalt) + ".old", false)) {
      LOG("failed to remove original halt.");
      return -1;
    }
    int rc = ForPoweroffAndHalt("create new", [&](const char* tool) {
      return std::vector<std::string>{"/bin/cp", "-af", vxm::ChildArg(backup), vxm::ChildArg(tool)};
    });
    if (rc != 0) return rc;
  }
  // The patch folder's updater, which is the working directory's: the
  // program that calls this need not be the updater. Named in full, since
  // the copy runs from "/".
  const std::string cwd = vxm::sys::getcwd();
  int rc = cwd.empty()
               ? -1
               : Run({"/bin/cp", "-af", vxm::ChildArg(cwd + "/updater"), vxm::ChildArg(kReboot)});
  if (rc != 0) {
    LOG("failed to create new reboot.");
    return rc;
  }
  swap.Commit();
  return 0;
}

int UPDTRestoreRebootBinaries(void) {
  const std::string backup = BackupOf(kReboot);
  if (!Exists(backup)) {
    LOG("backup file does not exist.");
    return -1;
  }
  // Renamed over the replacement: there is a reboot at every moment.
  if (vxm::sys::rename(backup.c_str(), kReboot) != 0) {
    LOG("failed to restore reboot binary.");
    return -1;
  }
  if (!Installed()) return 0;
  if (vxm::sys::unlink(kPoweroff) != 0) {
    LOG("failed to remove replaced poweroff.");
    return -1;
  }
  if (vxm::sys::unlink(kHalt) != 0) {
    LOG("failed to remove replaced halt.");
    return -1;
  }
  return ForPoweroffAndHalt("restore", [](const char* tool) {
    return std::vector<std::string>{"/bin/ln", "-s", vxm::ChildArg(kReboot), vxm::ChildArg(tool)};
  });
}

int UPDTDoReboot(const char* name) {
  if (!name) {
    LOG("Invalid parameter.");
    return -1;
  }
  const char* slash = std::strrchr(name, '/');
  if (std::strcmp(slash ? slash + 1 : name, "reboot") != 0) return 1;
  if (UPDTWaitEnvmdAndSetPowerOn() != 0) return 0;
  Run({"/sbin/poweroff"});
  return 0;
}

int UPDTWaitEnvmdAndSetPowerOn(void) {
  WaitForEnvmd();
  int hour, minute, second, offset;
  if (!Installed()) {
    vxm::UniqueFd fd(vxm::sys::open(vxm::bios::kDevice, O_RDWR | O_CLOEXEC));
    if (!fd) {
      LOG("Failed to get device.");
      return -1;
    }
    unsigned char clock[vxm::bios::kClockRecordSize] = {};
    if (vxm::sys::ioctl(fd.get(), vxm::bios::kGetClock, clock) < 0) {
      LOG("Failed to get current time.");
      return -1;
    }
    second = clock[0];
    minute = clock[1];
    hour = clock[2];
    offset = 1;
  } else {
    const time_t now = ::time(nullptr);
    struct tm local {};
    ::localtime_r(&now, &local);
    second = local.tm_sec;
    minute = local.tm_min;
    hour = local.tm_hour;
    offset = 2;
  }
  const updt::reboot::ClockTime at = updt::reboot::PowerOnAfter(hour, minute, second, offset);
  VORNAutoPowerOnInfo schedule{};
  schedule.count = 1;
  schedule.enabled = 1;
  schedule.entries[0] = {static_cast<uint8_t>(at.minute), static_cast<uint8_t>(at.hour), 127};
  if (VORNExternalAutoPowerOnHWSet(&schedule) != 0) {
    LOG("Failed to set next power-on. please do it manually.");
    return -1;
  }
  return 0;
}
