/*
 * Checks the yes/no getters of vlibc/conf.h against settings files written under a TestRoot. A
 * table feeds one line to one getter at a time to pin down which spellings count as yes. The other
 * tests follow answers that outlive a change of the settings: some are held in the process until
 * VLIBCConfResetCache, others in marker files under /tmp that are consulted before the settings.
 */
#include "vlibc/conf.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "support/root.h"

namespace {

using vxm::test::TestRoot;

class ConfTest : public ::testing::Test {
 protected:
  // Resetting on both sides keeps an answer cached by one test from reaching another in the same
  // process, whatever their order.
  void SetUp() override { VLIBCConfResetCache(); }
  void TearDown() override { VLIBCConfResetCache(); }
  // Replaces the whole file, so a second call in a test also drops the keys of the first.
  void Defaults(const std::string& lines) const {
    root.Write("/etc.defaults/vorninfo.conf", lines);
  }
  TestRoot root;
};

struct GetterCase {
  const char* name;
  // A plain function pointer without arguments, so a function that takes a key needs a wrapper
  // such as KeyIsYesProbe to join the table.
  int (*getter)();
  const char* line;
  int yes;
};

void PrintTo(const GetterCase& c, std::ostream* os) { *os << c.name; }

class GetterTest : public ConfTest, public ::testing::WithParamInterface<GetterCase> {};

TEST_P(GetterTest, ReadsItsKey) {
  // The unrelated yes in front makes sure that the getter looks for its key and does not settle
  // for the first line.
  Defaults(std::string("other=yes\n") + GetParam().line + "\n");
  EXPECT_EQ(GetParam().getter(), GetParam().yes);
}

int KeyIsYesProbe() { return VLIBCConfKeyIsYes("probe"); }

// Strictness differs by getter: usbstation=YES gives 1, while supportuart2=YES and ali_vxm=YES
// give 0. A trailing blank and a pair of quotes are dropped before the comparison, but further
// characters count, so yes12 and yesx are no.
INSTANTIATE_TEST_SUITE_P(
    Values, GetterTest,
    ::testing::Values(
        GetterCase{"UsbStationUpperCase", VLIBCSupportUsbStation, "usbstation=YES", 1},
        GetterCase{"Uart2UpperCase", VLIBCSupportUart2, "supportuart2=YES", 0},
        GetterCase{"Uart2", VLIBCSupportUart2, "supportuart2=yes", 1},
        GetterCase{"TrailingBlankTrimmed", VLIBCSupportRaid, "supportraid=yes ", 1},
        GetterCase{"FiveCharactersIsNo", VLIBCSupportSAS, "supportsas=yes12", 0},
        GetterCase{"FourCharacters", VLIBCSupportMultipath, "support_multipath=yesx", 0},
        GetterCase{"Quoted", VLIBCBlockM2Sata, "blockm2sata=\"yes\"", 1},
        GetterCase{"RootOnIsolatedDisk", VLIBCRootOnIsolatedDisk, "root_on_isolated_disk=yes", 1},
        GetterCase{"DiskCompatibility", VLIBCSupportDiskCompatibility,
                   "support_disk_compatibility=yes", 1},
        GetterCase{"DiskStatusDebug", VLIBCSupportDiskStatusDebug, "support_disk_status_debug=Yes",
                   1},
        GetterCase{"VornDriveAbility", VLIBCSupportVornDriveAbility,
                   "support_vorndrive_ability=yes", 1},
        GetterCase{"OtherKeyIsNotRead", VLIBCSupportRaid, "support_raid=yes", 0},
        GetterCase{"AliExactYes", VLIBCIsAliVXM, "ali_vxm=yes", 1},
        GetterCase{"AliUpperCase", VLIBCIsAliVXM, "ali_vxm=YES", 0},
        GetterCase{"VirtualKvmCloud", VLIBCIsVirtualPlatform, "vornbios=kvmcloud", 1},
        GetterCase{"VirtualNextKvm", VLIBCIsVirtualPlatform, "vornbios=nextkvmx64", 1},
        GetterCase{"VirtualPrefixIsNot", VLIBCIsVirtualPlatform, "vornbios=kvmx64abc", 0},
        GetterCase{"KeyIsYes", KeyIsYesProbe, "probe=yEs", 1},
        GetterCase{"KeyIsYesNo", KeyIsYesProbe, "probe=no", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConfTest, AnswersAreKeptForTheProcessUntilReset) {
  Defaults("usbstation=yes\nvornbios=kvmx64\n");
  EXPECT_EQ(VLIBCSupportUsbStation(), 1);
  EXPECT_EQ(VLIBCIsVirtualPlatform(), 1);
  // The file now says no and has lost vornbios, yet both getters repeat their first answer until
  // the reset.
  Defaults("usbstation=no\n");
  EXPECT_EQ(VLIBCSupportUsbStation(), 1);
  EXPECT_EQ(VLIBCIsVirtualPlatform(), 1);
  EXPECT_EQ(VLIBCConfKeyIsYes("usbstation"), 0);  // not cached
  VLIBCConfResetCache();
  EXPECT_EQ(VLIBCSupportUsbStation(), 0);
  EXPECT_EQ(VLIBCIsVirtualPlatform(), 0);
  EXPECT_EQ(VLIBCConfKeyIsYes(nullptr), 0);
}

TEST_F(ConfTest, MissingSettingsFileIsNoEverywhere) {
  for (auto getter :
       {VLIBCIsAliVXM, VLIBCSupportUsbStation, VLIBCSupportRaid, VLIBCSupportDualHead,
        VLIBCSystemDRRunning, VLIBCBlockM2Sata, VLIBCIsVirtualPlatform, VLIBCRootOnIsolatedDisk,
        VLIBCSupportDiskCompatibility, VLIBCSupportDiskStatusDebug, VLIBCSupportMultipath,
        VLIBCSupportSAS, VLIBCSupportVornDriveAbility, VLIBCSupportUart2})
    EXPECT_EQ(getter(), 0);
  // A no leaves a marker too, so asking once with no settings at all already fixes the answer for
  // later processes.
  EXPECT_TRUE(root.Exists("/tmp/.not.dualhead"));
  EXPECT_FALSE(root.Exists("/tmp/.dualhead"));
  EXPECT_TRUE(root.Exists("/tmp/.systemdr.not.running"));
}

TEST_F(ConfTest, DualHeadMarkersDecideBeforeTheSettings) {
  Defaults("support_dual_head=yes\n");
  root.Write("/tmp/.not.dualhead", "");
  EXPECT_EQ(VLIBCSupportDualHead(), 0);

  // Both steps are needed before the settings count again: the reset clears the answer in the
  // process, the removal clears the one on disk.
  VLIBCConfResetCache();
  root.Remove("/tmp/.not.dualhead");
  EXPECT_EQ(VLIBCSupportDualHead(), 1);
  EXPECT_TRUE(root.Exists("/tmp/.dualhead"));

  // The next process sees the marker, whatever the settings say now.
  VLIBCConfResetCache();
  Defaults("support_dual_head=no\n");
  EXPECT_EQ(VLIBCSupportDualHead(), 1);

  // Only a regular file counts as a marker; a failed touch keeps the answer.
  VLIBCConfResetCache();
  root.Remove("/tmp/.dualhead");
  root.Mkdir("/tmp/.dualhead");
  Defaults("support_dual_head=YES\n");
  EXPECT_EQ(VLIBCSupportDualHead(), 1);
  EXPECT_TRUE(vxm::test::Contains(root.SyslogLines(), "conf_support_dual_head:"));
  EXPECT_TRUE(vxm::test::Contains(root.SyslogLines(), "Failed to touch '/tmp/.dualhead'"));
}

TEST_F(ConfTest, SystemDrHasNoProcessCache) {
  // Here /etc/vorninfo.conf wins: yes there gives 1 although the defaults file says no.
  root.Write("/etc/vorninfo.conf", "runsystemdr=yes\n");
  Defaults("runsystemdr=no\n");
  EXPECT_EQ(VLIBCSystemDRRunning(), 1);
  EXPECT_TRUE(root.Exists("/tmp/.systemdr.running"));
  root.Write("/etc/vorninfo.conf", "runsystemdr=no\n");
  EXPECT_EQ(VLIBCSystemDRRunning(), 1);  // the marker decides
  // Removing the marker is enough for a fresh answer, with no cache reset in between.
  root.Remove("/tmp/.systemdr.running");
  EXPECT_EQ(VLIBCSystemDRRunning(), 0);
  EXPECT_TRUE(root.Exists("/tmp/.systemdr.not.running"));
}

}  // namespace
