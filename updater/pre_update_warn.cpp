// The checks that only warn: packages the new system drops, room for the
// packages, the office package, the disk compatibility databases the patch
// brings, and drives of the bundle that the new build would not support.
// They end with can_continue=yes and the leading note.
#include <glob.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "hw/hw.h"
#include "platform/io.h"
#include "platform/root.h"
#include "platform/sys.h"
#include "updater/pre_update_check.h"
#include "updater/pre_update_internal.h"
#include "updater/space_check.h"
#include "updater/updt_cmd.h"
#include "updater/updt_log.h"
#include "updater/version.h"
#include "vlibc/file.h"
#include "vlibc/proc.h"
#include "vlibc/szlist.h"

namespace updt::precheck {
namespace {

constexpr const char* kSrc = kSrcUtil;
constexpr const char* kInstalledDbDir = "/var/lib/disk-compatibility/";

struct Package {
  const char* id;
  const char* name;
};
constexpr Package kIncompatible[] = {{"Quillbox", "Quillbox"}, {"yMarble", "yMarble"}};
constexpr Package kNeverSupported[] = {{"Pellucid", "Pellucid"},
                                       {"Fernhollow", "Fernhollow"},
                                       {"SlateKeeper", "Slate Keeper"},
                                       {"MossRailDepot", "MossRail Depot"},
                                       {"GateWarden", "Gate Warden"}};

template <size_t N>
void ListEnabled(const Package (&packages)[N], vlibc::SzList& items) {
  for (const Package& p : packages) {
    const std::string enabled = std::string("/var/packages/") + p.id + "/enabled";
    if (!VLIBCFileIsFile(enabled.c_str())) continue;
    const std::string item =
        Cut(std::string("<li style=\"list-style-position: inside;\">") + p.name + "</li>", 1023);
    if (VLIBCSzListPush(items.addr(), item.c_str()) < 0)
      UPDT_LOG(kSrc, "Failed to append %s to list", p.name);
  }
}

std::string Joined(const vlibc::SzList& items, const char* failure) {
  char buf[2048] = "";
  if (VLIBCSzListDump2Str(items.get(), "", buf, sizeof buf) < 0) UPDT_LOG(kSrc, "%s", failure);
  return buf;
}

std::string PackageText(const Texts& texts, vlibc::SzList& incompatible, vlibc::SzList& never) {
  ListEnabled(kIncompatible, incompatible);
  ListEnabled(kNeverSupported, never);
  if (incompatible.count() == 0 && never.count() == 0) return "";
  std::string text;
  if (incompatible.count() > 0)
    text += texts.Get("incompatible_desc", 511) +
            Joined(incompatible, "Failed to dump incompatible list to string") + "<br>";
  if (never.count() > 0)
    text += texts.Get("never_support_desc", 511) +
            Joined(never, "Failed to dump never_support list to string") + "<br>";
  return Cut(text, kReasonMax);
}

std::string OfficeText(const Texts& texts) {
  constexpr const char* kInfo = "/var/packages/Ledgerly/INFO";
  if (vxm::sys::access(kInfo, F_OK) != 0) return "";
  std::vector<std::string> tokens;
  if (!PackageVersionTokens(kInfo, ".", "Office", "Office", &tokens)) return "";
  const long major = std::strtol(tokens[0].c_str(), nullptr, 10);
  if (major == 0 || major > 2) return "";
  const char* key = VLIBCFileIsFile("/var/packages/SyncHall/INFO")
                        ? "update_to_office3_and_replace_cloud"
                        : "update_to_office3";
  return texts.Get(key, 511) + "<br>";
}

// The one decimal a .version file holds.
bool ReadNumber(const std::string& path, long* number) {
  vxm::UniqueFile f(vxm::sys::fopen(path.c_str(), "r"));
  if (!f) {
    UPDT_LOG(kSrc, "%s not exist", path.c_str());
    return false;
  }
  if (std::fscanf(f.get(), "%ld", number) != 1) {
    UPDT_LOG(kSrc, "Fail to fscanf from %s", path.c_str());
    return false;
  }
  return true;
}

// The database before its number: a move that fails leaves at worst a new
// database under the old number, which the next update replaces again.
void InstallDatabase(const std::string& newVersion, const std::string& newDb,
                     const std::string& version, const std::string& db) {
  if (UPDTMoveFile(newDb.c_str(), db.c_str()) != 0) {
    UPDT_LOG(kSrc, "Fail to update %s with %s", db.c_str(), newDb.c_str());
    return;
  }
  if (UPDTMoveFile(newVersion.c_str(), version.c_str()) != 0)
    UPDT_LOG(kSrc, "Fail to update %s with %s", version.c_str(), newVersion.c_str());
}

void UpdateCompatibilityDatabases(const std::string& patchDir) {
  const std::string archive = patchDir + "/DiskCompatibilityDB.tar";
  if (vxm::sys::access(archive.c_str(), F_OK) != 0) {
    UPDT_LOG(kSrc, "%s does not exist", archive.c_str());
  } else {
    const int rc =
        VLIBCExecl("/bin/tar", VLIBC_FORK_TOOL, "-xf", vxm::ChildArg(archive).c_str(), "-C",
                   vxm::ChildArg(patchDir).c_str(), static_cast<const char*>(nullptr));
    if (rc != 0) UPDT_LOG(kSrc, "untar fail: %d", rc);
  }
  const std::string pattern = patchDir + "/disk-compatibility/*.version";
  glob_t g{};
  if (vxm::sys::glob(pattern.c_str(), GLOB_NOSORT, nullptr, &g) != 0) {
    UPDT_LOG(kSrc, "fail to glob %s", pattern.c_str());
    ::globfree(&g);
    return;
  }
  for (size_t i = 0; i < g.gl_pathc; ++i) {
    const std::string match = g.gl_pathv[i];
    const size_t slash = match.rfind('/');
    const std::string dir = match.substr(0, slash);
    const std::string file = match.substr(slash + 1);
    const size_t suffix = file.find(".version");
    if (suffix == std::string::npos) {
      UPDT_LOG(kSrc, "Failed to strstr");
      break;
    }
    const std::string name = file.substr(0, suffix);
    if (name.size() > 127) {
      // Cut, it would name another database.
      UPDT_LOG(kSrc, "Database name too long: %s", file.c_str());
      continue;
    }
    const std::string newDb = dir + "/" + name + ".db";
    const std::string version = kInstalledDbDir + name + ".version";
    const std::string db = kInstalledDbDir + name + ".db";
    if (vxm::sys::access(version.c_str(), F_OK) == 0) {
      long installed = 0, offered = 0;
      if (!ReadNumber(version, &installed) || !ReadNumber(match, &offered)) continue;
      if (installed >= offered) continue;
    }
    InstallDatabase(match, newDb, version, db);
  }
  ::globfree(&g);
}

// Drives of the bundle that the new build would not support.
std::string FirmwareText(const Texts& texts, int build) {
  VORNDiskInfoList* drives = nullptr;
  if (VORNDriveBundleDiskEnumType3(&drives) < 0) UPDT_LOG(kSrc, "Fail to enum Vornimax drive");
  bool unsupported = false;
  for (const VORNDiskInfoList* n = drives; n && !unsupported; n = n->next)
    unsupported = n->pInfo && VORNDiskCompatibilityGet(n->pInfo->path, build, 0, 1) != 1;
  VORNDriveBundleDiskEnumFree(drives);
  return unsupported ? texts.Get("fwupgrade_upgrade_vxm_warning", 1023) + "<br>" : "";
}

int SoftCheckFailed() {
  UPDT_LOG(kSrc, "soft check failed");
  return kTellUser;
}

}  // namespace

int Warnings(const Texts& texts) {
  vlibc::SzList incompatible(512), never(512);
  if (!incompatible || !never) {
    UPDT_LOG(kSrc, "Failed to allocate list");
    return SoftCheckFailed();
  }
  const std::string packages = PackageText(texts, incompatible, never);
  const std::string patchDir = PatchDir();
  UPDTPatchVersion patch;
  int err = 0;
  if (UPDTPatchVersionGet(patchDir.c_str(), &patch, &err) != 0) {
    UPDT_LOG(kSrc, "Failed to get patch info, errorNum = %d", err);
    return SoftCheckFailed();
  }
  const std::string fullVolume =
      CheckPackageSizeFullVolume(&patch) != 0 ? texts.Get("full_volume_desc", 511) + "<br>" : "";
  const std::string office = OfficeText(texts);
  UpdateCompatibilityDatabases(patchDir);
  const std::string firmware = FirmwareText(texts, patch.buildnumber);

  const std::string reason = Cut(packages + fullVolume + office + firmware, kReasonMax);
  SetVerdict("leading_note", texts.Get("must_read_description_short", 1023));
  SetVerdict("can_continue", "yes");
  SetVerdict("reason", reason);
  if (reason.empty()) return 0;
  UPDT_LOG(kSrc, "Inform user or block update flow");
  return kTellUser;
}

}  // namespace updt::precheck

int CheckPackageSizeFullVolume(const UPDTPatchVersion* patch) {
  if (!patch) return -1;
  return UPDTPackageRoom(*patch, "CheckPackageSizeFullVolume", false);
}
