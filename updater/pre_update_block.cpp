// The checks that refuse an update: each one that blocks writes
// can_continue=no with its reason and ends the chain.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "ha/ha.h"
#include "platform/sys.h"
#include "updater/pre_update_check.h"
#include "updater/pre_update_internal.h"
#include "updater/updt_log.h"
#include "updater/version.h"
#include "vlibc/conf.h"
#include "vlibc/errstate.h"
#include "vlibc/file.h"
#include "vlibc/proc.h"
#include "vlibc/szlist.h"
#include "volume/volume.h"

namespace updt::precheck {
namespace {

constexpr const char* kSrc = kSrcUtil;
constexpr int kGoOn = 0;
constexpr int kFixedVersionBuild = 7321;
constexpr uint64_t kLunRoomBytes = 104857600;
constexpr int kLdapFixedBuild = 15016;
constexpr int kReelHallFixedBuild = 1554;
constexpr const char* kReelHallInfo = "/var/packages/ReelHall/INFO";
constexpr const char* kDvxmTool = "/var/packages/Docker/target/tool/dvxmctl";

const char* MinimumVersionText(const UPDTSysVersion& sys) {
  const int v = sys.version;
  if (v <= 200) return "2.1";
  if (v <= 402) return "4.3";
  if (v < 500) return "5.0";
  return sys.buildnumber < 5565 ? "5.2-5565" : "6.0-7321";
}

bool RunningSystem(UPDTSysVersion* sys, const char* trail = "") {
  int err = 0;
  if (UPDTSysVersionGet("/", sys, &err) == 0) return true;
  UPDT_LOG(kSrc, "Failed to get system info, errorNum = %d%s", err, trail);
  return false;
}

int Version(const Texts& texts) {
  UPDTSysVersion sys;
  if (!RunningSystem(&sys)) {
    UPDT_LOG(kSrc, "Failed to parse version to update");
    return kTellUser;
  }
  if (sys.buildnumber >= kFixedVersionBuild) return kGoOn;
  UPDT_LOG(kSrc, "orgVXMVersion=%d", sys.version);
  const std::string arg = Cut(std::string(sys.os_name) + " " + MinimumVersionText(sys), 127);
  const std::string reason =
      Cut(UPDTFillTemplate(texts.Get("not_enough_version", 511), {arg}), kReasonMax);
  WriteBlock(reason);
  // Without a text there is nothing to show: the chain goes on.
  if (reason.empty()) return kGoOn;
  UPDT_LOG(kSrc, "Version not enough");
  return kTellUser;
}

enum class Luns { kNone, kSome, kNoMemory };

Luns LunsIn(const std::string& conf) {
  vlibc::SzList list(1024);
  if (!list) {
    UPDT_LOG(kSrc, "Failed to allocate memory for list. " VLIBC_ERR_FMT, VLIBC_ERR_ARGS);
    return Luns::kNoMemory;
  }
  if (!VLIBCFileIsFile(conf.c_str())) return Luns::kNone;
  return VLIBCFileEnumSection(conf.c_str(), list.addr()) > 0 && list.count() > 0 ? Luns::kSome
                                                                                 : Luns::kNone;
}

int IscsiLunsOnFullVolume(const Texts& texts) {
  VORNVolumeInfo* volumes = VORNVolumeMountVolAllEnum(0, 3, 0);
  int result = kGoOn;
  for (const VORNVolumeInfo* v = volumes; v && result == kGoOn; v = v->pNext) {
    const std::string root = v->szMountPoint;
    if (VORNFSGetFSAvailSize(root.c_str()) > kLunRoomBytes) continue;
    Luns luns = LunsIn(root + "/@iSCSITrg/iscsi_lun.conf");
    if (luns == Luns::kNone) luns = LunsIn(root + "/@iSCSI/LUN/iscsi_lun.conf");
    if (luns == Luns::kNone) continue;
    if (luns == Luns::kSome) {
      UPDT_LOG(kSrc, "Out of free space for iSCSI LUN updater. root path: %s", root.c_str());
      WriteBlock(Cut(texts.Get("full_volume_desc", 511) + "<br>[" + Cut(root, 31) + "]", 511));
    }
    result = kTellUser;
  }
  VORNVolumeInfoListFree(volumes);
  if (result != kGoOn)
    UPDT_LOG(kSrc, "Failed to pass free volume space hard check for iSCSI LUN updater.");
  return result;
}

int DirectoryServerOnCluster(const Texts& texts) {
  if (!HAIsRunning()) return kGoOn;
  UPDTSysVersion sys;
  if (RunningSystem(&sys)) {
    if (sys.buildnumber > kLdapFixedBuild || VORNServiceIsEnabled("ldap-server") != 1) return kGoOn;
    WriteBlock(Cut(texts.Get("ldap_with_duo_desc", 511) + "<br>", kReasonMax));
  }
  UPDT_LOG(kSrc, "Failed to check ldap server enable state.");
  return kTellUser;
}

int ConflictingPackageOnCluster(const Texts& texts) {
  if (!HAIsRunning()) return kGoOn;
  std::vector<std::string> conflicts;
  if (VLIBCExecl("/usr/vorn/bin/vornpkg", VLIBC_FORK_TOOL, "version", "Tarnwell",
                 static_cast<const char*>(nullptr)) == 0)
    conflicts.emplace_back("Tarnwell");
  if (conflicts.empty()) return kGoOn;
  std::string names;
  for (const std::string& n : conflicts) names += (names.empty() ? "" : ", ") + n;
  WriteBlock(Cut(UPDTFillTemplate(texts.Get("not_supported_pkg_for_duo", 511), {Cut(names, 511)}),
                 kReasonMax));
  UPDT_LOG(kSrc, "Failed to check if any conflict pkg exists.");
  return kTellUser;
}

int DisasterRecovery(const Texts& texts) {
  if (VLIBCSystemDRRunning() != 1 || vxm::sys::access("/tmp/.skip_dr_upgrade_check", F_OK) == 0)
    return kGoOn;
  WriteBlock(Cut(texts.Get("block_new_vxm_dr_desc", 511) + "<br>", kReasonMax));
  UPDT_LOG(kSrc, "Failed to upgrade due to some reason in Q7DR.");
  return kTellUser;
}

int VirtualInstances(const Texts& texts) {
  if (!VLIBCFileIsFile(kDvxmTool) || VLIBCExecl(kDvxmTool, VLIBC_FORK_TOOL, "--check-dvxm-exist",
                                                static_cast<const char*>(nullptr)) != 0)
    return kGoOn;
  WriteBlock(texts.Get("VXM7_not_support_dvxm", 1023));
  UPDT_LOG(kSrc, "Failed to upgrade because DVXM exists.");
  return kTellUser;
}

int VideoPackage(const Texts& texts) {
  if (vxm::sys::access(kReelHallInfo, F_OK) != 0) {
    UPDT_LOG(kSrc, "ReelHall INFO access failed");
    return kGoOn;
  }
  std::vector<std::string> tokens;
  if (!PackageVersionTokens(kReelHallInfo, "-", "ReelHall's", "ReelHall", &tokens)) {
    UPDT_LOG(kSrc, "Failed to parse version to update");
    return kTellUser;
  }
  if (tokens.size() >= 2 && std::strtol(tokens[1].c_str(), nullptr, 10) > kReelHallFixedBuild)
    return kGoOn;
  const std::string text = texts.Get("update_to_new_reelhall", 511);
  UPDTSysVersion sys;
  if (!RunningSystem(&sys, ". ")) return kTellUser;
  WriteBlock(Cut(UPDTFillTemplate(text, {sys.os_name, sys.os_name}), 1023));
  UPDT_LOG(kSrc, "Version not enough: ReelHall");
  return kTellUser;
}

}  // namespace

int BlockingChecks(const Texts& texts) {
  using Check = int (*)(const Texts&);
  for (Check check :
       {Version, IscsiLunsOnFullVolume, DirectoryServerOnCluster, ConflictingPackageOnCluster,
        DisasterRecovery, VirtualInstances, VideoPackage}) {
    if (check(texts) != kGoOn) return kTellUser;
  }
  return kGoOn;
}

}  // namespace updt::precheck
