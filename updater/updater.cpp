#include "updater/updater.h"

#include <fcntl.h>
#include <getopt.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/root.h"
#include "platform/sys.h"
#include "updater/boot/backup_record.h"
#include "updater/boot/boot_files.h"
#include "updater/boot_device.h"
#include "updater/hooks.h"
#include "updater/outcome.h"
#include "updater/platform_calls.h"
#include "updater/pre_update_check.h"
#include "updater/progress.h"
#include "updater/recovery.h"
#include "updater/run.h"
#include "updater/space_check.h"
#include "updater/staging.h"
#include "updater/updater_globals.h"
#include "updater/updt_cmd.h"
#include "updater/updt_log.h"
#include "updater/version.h"
#include "vlibc/conf.h"
#include "vlibc/errstate.h"
#include "vlibc/file.h"
#include "vlibc/lock.h"
#include "vlibc/proc.h"

namespace {

constexpr const char* kSrc = kSrcUpdater;
constexpr const char* kOptString = "hgxspv:ir:d:a:f:b:k:l:";
constexpr const char* kDisableNcqScript = "/usr/vorn/etc/rc.d/J30DisableNCQ.sh";
constexpr const char* kRootMount = "/tmpRoot";
constexpr int kBadCommandLine = -21;
constexpr const char* kRunLockFile = "/var/run/vornupdate.lock";

const char* const kUsage[] = {
    "updater [-h] [[-g][-v vol][-x]] [-d vol] [-a] [-k type]",
    " -g: for group update",
    " -v: specify an avaible volume for upgrade task.",
    " -x: decompress hda1.tgz to VornUpgrade.tar, default to mv hda1.tgz to VornUpgrade.tar.gz",
    " -d: specify an upd@ter path and check version of system on disk.",
    " -a: check the recover patch is available or not.",
    " -k: execute pre/post hook",
};

bool Exists(const std::string& path) {
  struct stat st;
  return vxm::sys::stat(path.c_str(), &st) == 0;
}

// Copies when it fits; an argument that does not fit is refused, not cut.
template <size_t N>
bool SetSetting(char (&dst)[N], const char* src) {
  if (std::strlen(src) >= N) return false;
  std::memcpy(dst, src, std::strlen(src) + 1);
  return true;
}

// The progress file is the running update's: a mistyped second command
// must not make it read as failed.
void BadCommandLineRecord() {
  int fd = -1;
  if (VLIBCFileLockTimeByFile(kRunLockFile, 1, 0, &fd) == 1) {
    VLIBCFileUnlockByFile(fd);
  } else if (VLIBCErrGet() == VLIBC_ERR_LOCK_TIMEOUT) {
    UPDT_LOG(kSrc, "Another update is running on this machine, its progress is left as it is.");
    return;
  }
  UPDTProgressWrite('A', kBadCommandLine);
}

int BadOption(int c) {
  UPDT_LOG(kSrc, "updater: invalid option [%c]", c);
  BadCommandLineRecord();
  return -1;
}

void PrintUsage() {
  VLIBCBannerPrint();
  for (const char* line : kUsage) std::printf("%s\n", line);
  std::fflush(stdout);
}

}  // namespace

void UPDTResetSettings() {
  gblNetworkInstall = 0;
  gblEmmcBoot = 0;
  gblGroupUpdate = 0;
  SetSetting(gszLanguage, "enu");
  gszProgramPath[0] = '\0';
  SetSetting(gszVolumePath, "/volume1");
  gszPatchDir[0] = '\0';
}

int UPDTParseOptions(int argc, char** argv, UPDTOptions* opt) {
  optind = 0;  // a fresh scan on every call
  int c;
  while ((c = ::getopt(argc, argv, kOptString)) != -1) {
    switch (c) {
      case 'h':
        PrintUsage();
        return 0;
      case 'g':
        gblGroupUpdate = 1;
        if (gblEmmcBoot) SetSetting(gszVolumePath, "/tmp");
        opt->group = true;
        break;
      case 'v':
      case 'r':
      case 'd':
        if (!SetSetting(gszVolumePath, optarg)) return BadOption(c);
        if (c == 'r') opt->smallUpdate = true;
        if (c == 'd') opt->onDisk = true;
        break;
      case 'a':
        if (std::strlen(optarg) > 31) return BadOption(c);
        opt->recoveryRoot = optarg;
        opt->recovery = true;
        break;
      case 'x':
        opt->extract = true;
        break;
      case 's':
        opt->shutdown = true;
        break;
      case 'i':
        opt->forceBackup = true;
        break;
      case 'p':
        if (!SetSetting(gszProgramPath, argv[0])) return BadOption(c);
        opt->preCheck = true;
        break;
      case 'k':
        if (std::strcmp(optarg, "pre") == 0) {
          opt->hookKind = 1;
        } else if (std::strcmp(optarg, "post") == 0) {
          opt->hookKind = 0;
        } else {
          UPDT_LOG(kSrc, "updater: invalid option for -k [pre/post]");
          BadCommandLineRecord();
          return -1;
        }
        break;
      case 'l':
        if (optarg[0] != '\0' && !SetSetting(gszLanguage, optarg)) return BadOption(c);
        break;
      default:
        return BadOption(c);
    }
  }
  return UPDT_OPTS_OK;
}

UPDTMode UPDTChooseMode(const UPDTOptions& opt, bool initrd) {
  if (!initrd) {
    if (opt.onDisk) return UPDTMode::kOnDiskCheck;
    if (opt.recovery) return UPDTMode::kRecoveryCheck;
    return UPDTMode::kUpdate;
  }
  if (opt.onDisk) return UPDTMode::kRefused;
  if (opt.recovery) return UPDTMode::kRecoveryCheck;
  if (opt.preCheck) return UPDTMode::kPreUpdateCheck;
  if (opt.hookKind >= 0) return UPDTMode::kHooks;
  return UPDTMode::kUpdate;
}

UPDTPhaseEnd UPDTEnterPatchDir(UPDTRun& run) {
  run.savedDir.reset();
  if (!run.savedDir.emplace().held()) {
    int e = errno;
    run.savedDir.reset();
    UPDT_LOG(kSrc, "fail to open current directory. errno=%d, %s", e, std::strerror(e));
    run.Fail(kUPDTOpenCurrentDir, 'A');
    return UPDTPhaseEnd::kTail;
  }

  std::string word = run.programWord ? run.programWord : "";
  std::string dir;
  int e = 0;
  size_t slash = word.rfind('/');
  if (word.size() > 255) {
    e = ENAMETOOLONG;
  } else if (slash == std::string::npos) {
    dir = std::string(gszVolumePath) + "/upd@te";
  } else {
    dir = word.substr(0, slash);
  }
  if (e == 0 && !run.savedDir->Enter(dir.c_str())) e = errno;
  std::string cwd;
  if (e == 0) {
    cwd = vxm::sys::getcwd();
    if (cwd.empty())
      e = errno ? errno : ENOENT;
    else if (cwd.size() >= sizeof gszPatchDir)
      e = ENAMETOOLONG;
  }
  if (e != 0) {
    UPDT_LOG(kSrc, "fail to chdir, errno = %d, %s", e, std::strerror(e));
    run.Fail(kUPDTEnterPatchDir, 'A');
    return UPDTPhaseEnd::kTail;
  }
  SetSetting(gszPatchDir, cwd.c_str());
  return UPDTPhaseEnd::kGoOn;
}

namespace {

UPDTPhaseEnd Analyse(UPDTRun& run, const UPDTOptions& opt) {
  if (opt.smallUpdate) {
    if (UPDTSmallUpdateUniqueCheck(gszPatchDir) != 0) {
      run.Fail(UPDT_ERR_UNIQUE_MISMATCH, 'A');
      return UPDTPhaseEnd::kTail;
    }
  } else if (!opt.group) {
    errno = 0;
    int r = CheckPackageSize(gblNetworkInstall, &run.patch);
    if (r != 0) {
      int e = errno;
      UPDT_LOG(kSrc, "fail to analyze, error = %d, %s", r, std::strerror(e));
      run.Fail(r, 'A');
      return UPDTPhaseEnd::kTail;
    }
  }
  return UPDTPhaseEnd::kGoOn;
}

void RunPatchManutil() {
  const char* name = "updater_manutil";
  // The tool runs from "/", so it is named by its full path.
  std::string tool = vxm::boot::PatchPath(name);
  if (!Exists(tool)) return;
  UPDT_LOG(kSrc, "%s exist, execute %s", name, name);
  std::string dir = vxm::ChildArg(gszPatchDir);
  std::string vol = vxm::ChildArg(gszVolumePath);
  if (VLIBCExeclDetached(tool.c_str(), dir.c_str(), vol.c_str(), nullptr) != 0) {
    UPDT_LOG(kSrc, "Fail to execute %s", name);
  }
}

void RemoveTree(const std::string& path) {
  std::string arg = vxm::ChildArg(path);
  if (VLIBCExeclDetached("/bin/rm", "-rf", arg.c_str(), nullptr) != 0) {
    UPDT_LOG(kSrc, "remove %s fail [%m]", path.c_str());
  }
}

void CopyFirmwareTool() {
  std::string src = vxm::boot::PatchPath("sas_fw_upgrade_tool");
  if (!Exists(src)) return;
  std::string dst = std::string(gszVolumePath) + "/sas_fw_upgrade_tool";
  if (Exists(dst)) RemoveTree(dst);
  std::vector<std::string> cmd = {"/bin/cp", "-rf", vxm::ChildArg(src), vxm::ChildArg(dst)};
  if (UPDTExecute(cmd) != 0) UPDT_LOG(kSrc, "%s fail.", UPDTCommandText(cmd).c_str());
}

UPDTPhaseEnd Stage(UPDTRun& run, const UPDTOptions& opt) {
  UPDTProgressWrite('C', 0);
  const UPDTStagingPlan plan = UPDTPlanStaging(opt.group, opt.smallUpdate, opt.forceBackup);
  if (plan.recoveryCopy && UPDTSysMigrationBackup() != 0 && plan.RecoveryCopyFailureEndsRun()) {
    UPDT_LOG(kSrc, "Failed to backup image");
    run.Fail(kUPDTRecoveryCopy, 'C');
    return UPDTPhaseEnd::kRollback;
  }
  if (plan.sources == UPDTStagedSources::kArchives &&
      UPDTMoveExtractPatch(&run.patch, opt.extract ? 1 : 0) < 0) {
    UPDT_LOG(kSrc, "Fail to move/extract hda1 and packages!!");
    run.Fail(kUPDTStaging, 'C');
    return UPDTPhaseEnd::kRollback;
  }
  if (plan.sources == UPDTStagedSources::kFirmwareTool) CopyFirmwareTool();
  return UPDTPhaseEnd::kGoOn;
}

void Finish(UPDTRun& run, const UPDTOptions& opt) {
  UPDTProgressWrite('C', 100);
  UPDT_LOG(kSrc, "==== Finish updater post-action ====");
  run.stage = opt.shutdown ? 'S' : 'R';
  UPDTProgressWrite(run.stage, 0);
  const char* line =
      "Congratulations!! The update has been completed!! Do configupdate when next bootup.";
  UPDT_LOG(kSrc, "%s", line);
  UPDTLogWrite(line);
}

int RunUpdate(const UPDTOptions& opt, const char* programWord, bool usbBoot) {
  UPDTRun run;
  run.smallUpdate = opt.smallUpdate;
  run.extract = opt.extract;
  run.shutdown = opt.shutdown;
  run.forceBackup = opt.forceBackup;
  run.usbBoot = usbBoot;
  run.programWord = programWord;

  UPDTPhaseEnd end = UPDTEnterPatchDir(run);
  if (end == UPDTPhaseEnd::kGoOn) end = Analyse(run, opt);
  if (end == UPDTPhaseEnd::kGoOn) {
    RunPatchManutil();
    if (Exists(vxm::boot::PatchPath("noflashupdate"))) {
      UPDT_LOG(kSrc, "==== Skip flash update ====");
      run.flashSkipped = true;
      // Its end would remove the records of an unfinished update, which
      // this patch does not take up.
      if (updt::boot::BarredByUnfinishedUpdate()) {
        run.Fail(kUPDTBootBackup, 'P');
        end = UPDTPhaseEnd::kTail;
      }
    } else {
      end = UPDTBootDeviceUpdate(run);
    }
  }
  if (end == UPDTPhaseEnd::kGoOn) end = Stage(run, opt);
  if (end == UPDTPhaseEnd::kGoOn) Finish(run, opt);
  return UPDTFinishRun(run, end);
}

int RecoveryCheck(const std::string& root) {
  std::string path = root + "/.vorn/patch";
  if (VORNBootVerifyPatch(path.c_str()) != 0) {
    UPDT_LOG(kSrc, "fail to verify recover patch at %s", path.c_str());
    return -1;
  }
  return 0;
}

int OnDiskCheck() {
  char dev[32] = "";
  int result = 0;
  if (VORNDiskSysDevicePathGet(dev, sizeof dev) != 0 || UPDTMountRootPartition(dev) != 0) {
    UPDT_LOG(kSrc, "fail to mount root partition at %s", kRootMount);
    result = kUPDTMountRootPartition;
  } else {
    UPDTSysVersion sys;
    UPDTPatchVersion patch;
    int err = 0;
    if (UPDTSysVersionGet(kRootMount, &sys, &err) != 0) {
      result = 0;  // no system on the disk
    } else if (UPDTPatchVersionGet(gszVolumePath, &patch, &err) != 0) {
      result = err;
    } else if (UPDTCheckVersion(&sys, &patch, 1, 1, &err) != 0) {
      result = err;
    }
  }
  UPDTUmount(kRootMount);
  return result;
}

// The modes that change the machine run one at a time: two updates would
// stage, flash and clean up over each other.
bool ChangesMachine(UPDTMode mode) {
  return mode == UPDTMode::kUpdate || mode == UPDTMode::kHooks ||
         mode == UPDTMode::kPreUpdateCheck || mode == UPDTMode::kOnDiskCheck;
}

// Held until the program ends; a second run is refused at once.
class RunLock {
 public:
  RunLock() = default;
  RunLock(const RunLock&) = delete;
  RunLock& operator=(const RunLock&) = delete;
  ~RunLock() {
    if (fd_ >= 0) VLIBCFileUnlockByFile(fd_);
  }
  bool Take() {
    if (VLIBCFileLockTimeByFile(kRunLockFile, 1, 0, &fd_) == 1) return true;
    std::string line = VLIBCErrGet() == VLIBC_ERR_LOCK_TIMEOUT
                           ? "Another update is running on this machine, this one is refused."
                           : std::string("Failed to open the update lock ") + kRunLockFile + ": " +
                                 std::strerror(errno) + ", the update is refused.";
    UPDT_LOG(kSrc, "%s", line.c_str());
    UPDTLogWrite(line.c_str());
    std::fprintf(stderr, "updater: %s\n", line.c_str());
    return false;
  }

 private:
  int fd_ = -1;
};

void DisableNcq() {
  if (!Exists(kDisableNcqScript)) return;
  std::string script = vxm::ChildArg(kDisableNcqScript);
  if (VLIBCExecl("/bin/sh", VLIBC_FORK_TOOL, script.c_str(), nullptr) == 0) {
    UPDT_LOG(kSrc, "Disable NCQ done");
  }
}

}  // namespace

int UpdaterMain(int argc, char** argv) {
  // Refused before the first write: a relative root, which each child would
  // find again from its own folder, and a root where every write goes nowhere.
  if (std::string relative = vxm::RelativeMachineRoot(); !relative.empty()) {
    std::fprintf(stderr, "updater: VXM_ROOT must be an absolute path: \"%s\"\n", relative.c_str());
    return -1;
  }
  if (int e = vxm::MachineRootError(); e != 0) {
    std::fprintf(stderr, "updater: machine root %s cannot be used: %s\n",
                 vxm::MachineRoot().c_str(), std::strerror(e));
    return -1;
  }
  // Started by its host path under the machine root, the program is where
  // that path lies on the machine: its folder is the patch folder.
  std::vector<char*> args(argv, argv + argc);
  args.push_back(nullptr);
  std::string program = argc > 0 && argv[0] ? vxm::PlatformPath(argv[0]) : "";
  if (argc > 0 && argv[0]) args[0] = program.data();
  // An inherited "ignore" would make every child's status unreadable.
  std::signal(SIGCHLD, SIG_DFL);
  UPDTResetSettings();
  bool usbBoot = VORNManutilIsUSBBoot() == 1;
  gblEmmcBoot = VLIBCConfKeyIsYes("support_emmc_boot") ? 1 : 0;
  UPDT_LOG(kSrc, "Start of the updater...");
  UPDTLogWrite("Start of the update...");

  UPDTOptions opt;
  int parsed = UPDTParseOptions(argc, args.data(), &opt);
  if (parsed != UPDT_OPTS_OK) return parsed;

  bool initrd = Exists("/initrd");
  const UPDTMode mode = UPDTChooseMode(opt, initrd);
  RunLock lock;
  if (ChangesMachine(mode) && !lock.Take()) return -1;
  if (!initrd) {
    gblNetworkInstall = 1;
    DisableNcq();
  }
  switch (mode) {
    case UPDTMode::kRefused:
      UPDT_LOG(kSrc, "Bad parameters: is network install: %d", gblNetworkInstall);
      return -1;
    case UPDTMode::kRecoveryCheck:
      return RecoveryCheck(opt.recoveryRoot);
    case UPDTMode::kOnDiskCheck:
      return OnDiskCheck();
    case UPDTMode::kPreUpdateCheck:
      return UPDTPreUpdateCheck();
    case UPDTMode::kHooks:
      return UPDTRunHooks(opt.hookKind);
    case UPDTMode::kUpdate:
      break;
  }
  return RunUpdate(opt, args[0], usbBoot);
}
