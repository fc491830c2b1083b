// The pre-update check run with -p: its blocking checks and warnings, the
// verdict file the user interface reads, the texts of the patch, and the
// compatibility databases it installs.
#include "updater/pre_update_check.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/disk_emu.h"
#include "support/root.h"
#include "support/sysfs.h"
#include "updater/machine.h"
#include "vlibc/conf.h"

namespace {

using updt_test::HasLine;
using updt_test::kPatchDir;
using updt_test::MakeMachine;
using updt_test::RunMain;
using updt_test::SetKey;
using vxm::test::TestRoot;

constexpr const char* kVerdict = "/tmp/customized_reason";
constexpr long long kRoomy = 4000000000LL;
constexpr long long kLunRoom = 104857600LL;

const std::string kStrings = std::string(kPatchDir) + "/texts/enu/strings";

// Every text the check reads, each naming its key so that a reason shows
// which texts it was made of.
const std::vector<std::pair<std::string, std::string>> kTexts = {
    {"not_enough_version", "Update to %s first."},
    {"full_volume_desc", "FULL"},
    {"ldap_with_duo_desc", "LDAP"},
    {"not_supported_pkg_for_duo", "Remove %s."},
    {"block_new_vxm_dr_desc", "DR"},
    {"VXM7_not_support_dvxm", "DVXM"},
    {"update_to_new_reelhall", "Update ReelHall for %s (%s)."},
    {"incompatible_desc", "INCOMPATIBLE"},
    {"never_support_desc", "NEVER"},
    {"update_to_office3", "OFFICE"},
    {"update_to_office3_and_replace_cloud", "OFFICE+CLOUD"},
    {"fwupgrade_upgrade_vxm_warning", "FIRMWARE"},
    {"must_read_description_short", "NOTE"},
};

std::string Item(const std::string& name) {
  return "<li style=\"list-style-position: inside;\">" + name + "</li>";
}

// The sample machine with the patch's texts, one internal volume with
// `avail` bytes free to every user and `reserved` more to root alone, and
// the tools the check starts.
void MakePatchMachine(const TestRoot& root, long long avail = kRoomy, long long reserved = 0) {
  MakeMachine(root);
  root.WriteKeyValues(kStrings, kTexts);
  root.Write("/run/vornstorage/volumetab",
             "/dev/vg1000/lv /volume1 normal none loc-internal cnr-internal\n");
  root.AddStatfs("/volume1", "btrfs", 1, (avail + reserved) * 2, avail + reserved, avail);
  root.Mkdir("/var/lib/disk-compatibility");
  for (const char* tool : {"/bin/mv", "/bin/tar"}) root.LinkTool(tool);
}

void ClusterNode(const TestRoot& root, bool active) {
  root.Write("/tmp/.ha.running", "");
  if (active) root.Write("/tmp/ha_role_active", "");
}

void Installed(const TestRoot& root, const char* major, const char* minor, const char* build) {
  SetKey(root, "/etc.defaults/VERSION", "majorversion", major);
  SetKey(root, "/etc.defaults/VERSION", "minorversion", minor);
  SetKey(root, "/etc.defaults/VERSION", "buildnumber", build);
}

void EnableService(const TestRoot& root, const std::string& name) {
  root.Write("/usr/vorn/etc/vornservice.d/" + name + ".cfg",
             R"({"init_job_map":{"upstart":["j"]},"auto_start":"yes"})");
}

// A drive of the maker's own (or another) brand in the first bay, and the
// machine's compatibility database saying `level` for it from build 64570.
// Many drives give an IDENTIFY block without its signature and checksum.
void Drive(const TestRoot& root, const char* vendor, const char* level, bool signature = true) {
  SetKey(root, "/etc.defaults/vorninfo.conf", "upnpmodelname", "DS2");
  vxm::test::SysfsBuilder::Disk d;
  d.name = "sda";
  d.vendor = vendor;
  d.model = "HAT5300-4T";
  d.sectors = 1000;
  vxm::test::SysfsBuilder(root).AddDisk(d);
  vxm::test::PassThroughDisk disk(root, "sda");
  vxm::test::Bytes identify = vxm::test::PassThroughDisk::Identify("S1", "FW1");
  if (!signature) identify[510] = 0;
  disk.Answer("identify", identify);
  root.Write("/var/lib/disk-compatibility/ds2_host_v7.db",
             std::string(R"({"disk_compatbility_info":{"HAT5300-4T":{"default":{)") +
                 R"("vxm_ver":["64570.0"],"compatibility_interval":[{"compatibility":"support"},)" +
                 R"({"compatibility":")" + level + "\"}]}}}}");
}

std::map<std::string, std::string> Verdict(const TestRoot& root) {
  std::map<std::string, std::string> out;
  if (!root.Exists(kVerdict)) return out;
  std::istringstream in(root.Read(kVerdict));
  for (std::string line; std::getline(in, line);) {
    const size_t eq = line.find('=');
    if (eq != std::string::npos) out[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return out;
}

struct Case {
  const char* name;
  std::function<void(const TestRoot&)> setup;
  long long avail;
  int rc;
  // can_continue: "" when the file must hold no verdict.
  const char* canContinue;
  std::string reason;
  const char* line;
  long long reserved = 0;  // bytes the volume keeps for root
};

void RunCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestRoot root;
    MakePatchMachine(root, c.avail, c.reserved);
    if (c.setup) c.setup(root);
    VLIBCConfResetCache();
    EXPECT_EQ(RunMain({"-p"}), c.rc);
    std::map<std::string, std::string> verdict = Verdict(root);
    if (!*c.canContinue) {
      EXPECT_EQ(verdict.count("can_continue"), 0u);
    } else {
      EXPECT_EQ(verdict["can_continue"], c.canContinue);
      EXPECT_EQ(verdict["reason"], c.reason);
      // Only the warnings carry the leading note.
      EXPECT_EQ(verdict.count("leading_note"), std::string(c.canContinue) == "yes" ? 1u : 0u);
      if (std::string(c.canContinue) == "yes") {
        EXPECT_EQ(verdict["leading_note"], "NOTE");
      }
    }
    if (c.line) {
      EXPECT_TRUE(HasLine(root, c.line)) << c.line;
    }
  }
}

TEST(PreUpdateCheck, BlockingChecks) {
  RunCases({
      {"old build", [](const TestRoot& r) { Installed(r, "6", "2", "7320"); }, kRoomy, 62, "no",
       "Update to VXM 6.0-7321 first.", "Version not enough"},
      {"old build of 5.2", [](const TestRoot& r) { Installed(r, "5", "2", "5000"); }, kRoomy, 62,
       "no", "Update to VXM 5.2-5565 first.", "orgVXMVersion=502"},
      {"old build of 2.0", [](const TestRoot& r) { Installed(r, "2", "0", "1000"); }, kRoomy, 62,
       "no", "Update to VXM 2.1 first.", nullptr},
      {"old build of 4.2", [](const TestRoot& r) { Installed(r, "4", "2", "3000"); }, kRoomy, 62,
       "no", "Update to VXM 4.3 first.", nullptr},
      {"old build of 4.9", [](const TestRoot& r) { Installed(r, "4", "9", "4000"); }, kRoomy, 62,
       "no", "Update to VXM 5.0 first.", nullptr},
      {"full volume with a LUN",
       [](const TestRoot& r) { r.Write("/volume1/@iSCSITrg/iscsi_lun.conf", "[lun1]\nsize=1\n"); },
       kLunRoom, 62, "no", "FULL<br>[/volume1]",
       "Out of free space for iSCSI LUN updater. root path: /volume1"},
      {"full volume with a LUN, more kept for root",
       [](const TestRoot& r) { r.Write("/volume1/@iSCSITrg/iscsi_lun.conf", "[lun1]\n"); },
       kLunRoom, 62, "no", "FULL<br>[/volume1]",
       "Out of free space for iSCSI LUN updater. root path: /volume1", kRoomy},
      {"full volume with a LUN in the older place",
       [](const TestRoot& r) { r.Write("/volume1/@iSCSI/LUN/iscsi_lun.conf", "[lun1]\n"); },
       kLunRoom, 62, "no", "FULL<br>[/volume1]",
       "Failed to pass free volume space hard check for iSCSI LUN updater."},
      {"directory server on a cluster before its fix",
       [](const TestRoot& r) {
         ClusterNode(r, true);
         Installed(r, "7", "0", "15016");
         EnableService(r, "ldap-server");
       },
       kRoomy, 62, "no", "LDAP<br>", "Failed to check ldap server enable state."},
      {"conflicting package on a cluster",
       [](const TestRoot& r) {
         ClusterNode(r, true);
         r.StubTool("/usr/vorn/bin/vornpkg", 0);
       },
       kRoomy, 62, "no", "Remove Tarnwell.", "Failed to check if any conflict pkg exists."},
      {"conflicting package asked by name",
       [](const TestRoot& r) {
         ClusterNode(r, true);
         r.StubTool(
             "/usr/vorn/bin/vornpkg",
             TestRoot::Stub{"", 1, "[ \"$1 $2\" = \"version Tarnwell\" ] || exit 1; exit 0"});
       },
       kRoomy, 62, "no", "Remove Tarnwell.", nullptr},
      {"disaster recovery running",
       [](const TestRoot& r) { r.Write("/tmp/.systemdr.running", ""); }, kRoomy, 62, "no", "DR<br>",
       "Failed to upgrade due to some reason in Q7DR."},
      {"virtual instances",
       [](const TestRoot& r) { r.StubTool("/var/packages/Docker/target/tool/dvxmctl", 0); }, kRoomy,
       62, "no", "DVXM", "Failed to upgrade because DVXM exists."},
      {"video package at 1554",
       [](const TestRoot& r) { r.Write("/var/packages/ReelHall/INFO", "version=\"3.1-1554\"\n"); },
       kRoomy, 62, "no", "Update ReelHall for VXM (VXM).", "Version not enough: ReelHall"},
      {"video package version without a build",
       [](const TestRoot& r) { r.Write("/var/packages/ReelHall/INFO", "version=\"3.1\"\n"); },
       kRoomy, 62, "no", "Update ReelHall for VXM (VXM).", "Version not enough: ReelHall"},
      {"video package without a version",
       [](const TestRoot& r) { r.Write("/var/packages/ReelHall/INFO", "package=\"ReelHall\"\n"); },
       kRoomy, 62, "", "", "Failed to parse version to update"},
  });
}

// What lets each blocking check pass, and the warnings that then remain.
TEST(PreUpdateCheck, BlockingChecksThatPass) {
  RunCases({
      {"no text for the old build lets the chain go on",
       [](const TestRoot& r) {
         Installed(r, "6", "2", "7320");
         r.WriteKeyValues(kStrings, {{"must_read_description_short", "NOTE"}});
       },
       kRoomy, 0, "yes", "", "Failed to find key"},
      {"a byte more than the LUN room",
       [](const TestRoot& r) { r.Write("/volume1/@iSCSITrg/iscsi_lun.conf", "[lun1]\n"); },
       kLunRoom + 1, 62, "yes", "FULL<br>", "Inform user or block update flow"},
      {"LUN file without a section",
       [](const TestRoot& r) { r.Write("/volume1/@iSCSITrg/iscsi_lun.conf", "# none\n"); },
       kLunRoom, 62, "yes", "FULL<br>", nullptr},
      {"directory server after its fix",
       [](const TestRoot& r) {
         ClusterNode(r, true);
         Installed(r, "7", "0", "15017");
         EnableService(r, "ldap-server");
       },
       kRoomy, 0, "yes", "", nullptr},
      {"directory server off the cluster",
       [](const TestRoot& r) {
         Installed(r, "7", "0", "15016");
         EnableService(r, "ldap-server");
         r.StubTool("/usr/vorn/bin/vornpkg", 0);
       },
       kRoomy, 0, "yes", "", nullptr},
      {"conflicting package absent",
       [](const TestRoot& r) {
         ClusterNode(r, true);
         r.StubTool("/usr/vorn/bin/vornpkg", 1);
       },
       kRoomy, 0, "yes", "", nullptr},
      {"disaster recovery check skipped",
       [](const TestRoot& r) {
         r.Write("/tmp/.systemdr.running", "");
         r.Write("/tmp/.skip_dr_upgrade_check", "");
       },
       kRoomy, 0, "yes", "", nullptr},
      {"no virtual instance",
       [](const TestRoot& r) { r.StubTool("/var/packages/Docker/target/tool/dvxmctl", 1); }, kRoomy,
       0, "yes", "", nullptr},
      {"video package at 1555",
       [](const TestRoot& r) { r.Write("/var/packages/ReelHall/INFO", "version=\"3.1-1555\"\n"); },
       kRoomy, 0, "yes", "", nullptr},
  });
}

TEST(PreUpdateCheck, Warnings) {
  auto enable = [](const char* id) {
    return
        [id](const TestRoot& r) { r.Write(std::string("/var/packages/") + id + "/enabled", ""); };
  };
  auto office = [](const char* version, bool cloud) {
    return [version, cloud](const TestRoot& r) {
      r.Write("/var/packages/Ledgerly/INFO", std::string("version=\"") + version + "\"\n");
      if (cloud) r.Write("/var/packages/SyncHall/INFO", "");
    };
  };
  RunCases({
      {"all clear", nullptr, kRoomy, 0, "yes", "", nullptr},
      {"incompatible package", enable("yMarble"), kRoomy, 62, "yes",
       "INCOMPATIBLE" + Item("yMarble") + "<br>", "Inform user or block update flow"},
      {"never supported package", enable("SlateKeeper"), kRoomy, 62, "yes",
       "NEVER" + Item("Slate Keeper") + "<br>", nullptr},
      {"packages of both lists, in list order",
       [](const TestRoot& r) {
         for (const char* id : {"GateWarden", "Quillbox", "Pellucid", "yMarble"})
           r.Write(std::string("/var/packages/") + id + "/enabled", "");
       },
       kRoomy, 62, "yes",
       "INCOMPATIBLE" + Item("Quillbox") + Item("yMarble") + "<br>NEVER" + Item("Pellucid") +
           Item("Gate Warden") + "<br>",
       nullptr},
      {"no room for the packages", nullptr, 300000, 62, "yes", "FULL<br>",
       "[CheckPackageSizeFullVolume] Find [1] internal volume"},
      {"no room for the packages, more kept for root", nullptr, 300000, 62, "yes", "FULL<br>",
       "[CheckPackageSizeFullVolume] Find [1] internal volume", kRoomy},
      {"office 2", office("2.4.1", false), kRoomy, 62, "yes", "OFFICE<br>", nullptr},
      {"office 1 with the cloud package", office("1.0", true), kRoomy, 62, "yes",
       "OFFICE+CLOUD<br>", nullptr},
      {"office 3", office("3.0.2", false), kRoomy, 0, "yes", "", nullptr},
      {"office 0", office("0.9", false), kRoomy, 0, "yes", "", nullptr},
      {"the maker's drive not supported by the new build",
       [](const TestRoot& r) { Drive(r, "Vornimax", "not_support"); }, kRoomy, 62, "yes",
       "FIRMWARE<br>", nullptr},
      {"the maker's drive unverified by the new build",
       [](const TestRoot& r) { Drive(r, "Vornimax", "unverified"); }, kRoomy, 62, "yes",
       "FIRMWARE<br>", nullptr},
      {"the maker's drive supported", [](const TestRoot& r) { Drive(r, "Vornimax", "support"); },
       kRoomy, 0, "yes", "", nullptr},
      {"the maker's drive supported, its IDENTIFY block unsigned",
       [](const TestRoot& r) { Drive(r, "Vornimax", "support", false); }, kRoomy, 0, "yes", "",
       nullptr},
      {"another maker's drive", [](const TestRoot& r) { Drive(r, "ATA", "not_support"); }, kRoomy,
       0, "yes", "", nullptr},
      {"everything at once, in order",
       [&](const TestRoot& r) {
         enable("Fernhollow")(r);
         office("2.0", false)(r);
         Drive(r, "Vornimax", "not_support");
       },
       300000, 62, "yes", "NEVER" + Item("Fernhollow") + "<br>FULL<br>OFFICE<br>FIRMWARE<br>",
       nullptr},
  });
}

TEST(PreUpdateCheck, FailuresOfTheCheckLeaveNoVerdict) {
  RunCases({
      {"no strings file, an old verdict",
       [](const TestRoot& r) {
         r.Remove(kStrings);
         r.Write(kVerdict, "can_continue=no\nreason=old\n");
       },
       kRoomy, 62, "", "", "Failed to get strings! /volume1/upd@te/texts/enu/strings"},
      {"no patch version", [](const TestRoot& r) { r.Remove(std::string(kPatchDir) + "/VERSION"); },
       kRoomy, 62, "", "", "soft check failed"},
  });
}

TEST(PreUpdateCheck, PassiveNodeLeavesTheOldVerdict) {
  TestRoot root;
  MakePatchMachine(root);
  ClusterNode(root, false);
  root.Write(kVerdict, "can_continue=no\nreason=old\n");
  root.Write("/tmp/.systemdr.running", "");
  EXPECT_EQ(RunMain({"-p"}), 0);
  EXPECT_EQ(root.Read(kVerdict), "can_continue=no\nreason=old\n");
}

TEST(PreUpdateCheck, LanguageNamesTheTextsFolder) {
  struct Case {
    const char* language;
    int rc;
    bool verdict;
  };
  const Case cases[] = {
      {"chs", 0, true},
      {"..", 62, false},
      {"../enu", 62, false},
      {"a/b", 62, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    TestRoot root;
    MakePatchMachine(root);
    root.WriteKeyValues(std::string(kPatchDir) + "/texts/chs/strings",
                        {{"must_read_description_short", "CHS"}});
    // A strings file one level up must not be reached through the code.
    root.WriteKeyValues(std::string(kPatchDir) + "/strings", kTexts);
    root.WriteKeyValues(std::string(kPatchDir) + "/texts/strings", kTexts);
    EXPECT_EQ(RunMain({"-l", c.language, "-p"}), c.rc);
    EXPECT_EQ(Verdict(root).count("can_continue"), c.verdict ? 1u : 0u);
    if (c.verdict) {
      EXPECT_EQ(Verdict(root)["leading_note"], "CHS");
    }
  }
}

TEST(PreUpdateCheck, TemplatesAreFilledLiterally) {
  struct Case {
    const char* text;
    std::vector<std::string_view> args;
    const char* want;
  };
  const Case cases[] = {
      {"Update to %s first.", {"VXM 6.0"}, "Update to VXM 6.0 first."},
      {"%s and %s", {"a", "b"}, "a and b"},
      {"too few: %s, %s.", {"a"}, "too few: a, ."},
      {"too many: %s.", {"a", "b", "c"}, "too many: a."},
      {"no placeholder", {"a"}, "no placeholder"},
      {"100% of %d %n %x, %s", {"it"}, "100% of %d %n %x, it"},
      {"an argument is no template: %s", {"%s%n%d"}, "an argument is no template: %s%n%d"},
      {"trailing %", {}, "trailing %"},
      {"%%s", {"x"}, "%x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(UPDTFillTemplate(c.text, c.args), c.want);
  }
}

// Databases the patch brings: unpacked from its archive and each put in
// place when it is newer than the installed one.
TEST(PreUpdateCheck, CompatibilityDatabasesInstalled) {
  struct Case {
    const char* name;
    const char* installedVersion;  // nullptr: none installed
    const char* newVersion;
    bool newDb;
    const char* wantVersion;
    const char* wantDb;
  };
  const Case cases[] = {
      {"newer replaces", "7\n", "8\n", true, "8\n", "new db"},
      {"same stays", "7\n", "7\n", true, "7\n", "old db"},
      {"older stays", "9\n", "8\n", true, "9\n", "old db"},
      {"none installed", nullptr, "1\n", true, "1\n", "new db"},
      {"installed number unreadable", "x\n", "8\n", true, "x\n", "old db"},
      {"new number unreadable", "7\n", "x\n", true, "7\n", "old db"},
      // The database moves first: without it the old number stays.
      {"new database missing", "7\n", "8\n", false, "7\n", "old db"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestRoot root;
    MakePatchMachine(root);
    const std::string stage = "/stage/disk-compatibility/";
    root.Write(stage + "ds2_host_v7.version", c.newVersion);
    if (c.newDb) root.Write(stage + "ds2_host_v7.db", "new db");
    const std::string archive = std::string(kPatchDir) + "/DiskCompatibilityDB.tar";
    ASSERT_EQ(vxm::test::RunCommand({"/bin/tar", "-cf", root.Host(archive), "-C",
                                     root.Host("/stage"), "disk-compatibility"})
                  .rc,
              0);
    const std::string installed = "/var/lib/disk-compatibility/ds2_host_v7";
    if (c.installedVersion) {
      root.Write(installed + ".version", c.installedVersion);
      root.Write(installed + ".db", "old db");
    }
    EXPECT_EQ(RunMain({"-p"}), 0);
    EXPECT_EQ(root.Read(installed + ".version"), c.wantVersion);
    if (c.installedVersion || c.newDb) {
      EXPECT_EQ(root.Read(installed + ".db"), c.wantDb);
    }
  }
}

TEST(PreUpdateCheck, WithoutArchive) {
  TestRoot root;
  MakePatchMachine(root);
  EXPECT_EQ(RunMain({"-p"}), 0);
  EXPECT_TRUE(HasLine(root, "/volume1/upd@te/DiskCompatibilityDB.tar does not exist"));
}

// The program itself on the sample machine, as the user interface runs it.
TEST(PreUpdateCheck, EndToEnd) {
  TestRoot root;
  MakePatchMachine(root);
  root.Write("/var/packages/Quillbox/enabled", "");
  vxm::test::UpdaterRun run = vxm::test::RunUpdater(root, {"-p"});
  EXPECT_EQ(run.rc, 62);
  EXPECT_EQ(root.Read(kVerdict), "leading_note=NOTE\ncan_continue=yes\nreason=INCOMPATIBLE" +
                                     Item("Quillbox") + "<br>\n");
  root.Write("/tmp/.systemdr.running", "");
  run = vxm::test::RunUpdater(root, {"-p"});
  EXPECT_EQ(run.rc, 62);
  EXPECT_EQ(root.Read(kVerdict), "can_continue=no\nreason=DR<br>\n");
}

}  // namespace
