/*
 * Drives the backup, install, verification and restore of the boot partition's files in a test
 * root, with a patch folder on the volume and an old set of files at /tmp/bootmnt. The tests share
 * a table of rows: VORNBootInitPatch marks in fneedupdate which rows the patch carries, and the
 * later calls act on those marks, so a test either runs it first or sets the marks by hand. The
 * order under test is backup, install, verify, then restore on failure. The code under test takes
 * its folders from global buffers and the working directory, which the fixture sets before each
 * test. Further tests read the backup records of an unfinished update and check a recovery folder
 * through the program's -a option.
 */
#include "updater/boot/boot_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/sys.h"
#include "support/cksum.h"
#include "support/root.h"
#include "updater/boot/backup_record.h"
#include "updater/machine.h"
#include "updater/updater_globals.h"

namespace {

using vxm::test::Contains;
using vxm::test::TestRoot;

// The fixture also makes this the working directory, since the patch's files are opened by bare
// name, as in the stat of "zImage" below.
constexpr const char* kPatch = "/volume1/upd@te";

// The line the patch's list holds for name, as it must stand in the boot
// partition's list under asName.
std::string ListLine(const TestRoot& root, const std::string& name, const std::string& asName) {
  // The first three words are taken apart and the tail is kept as it stands, with its leading
  // blank. For example "12 19 rd.bin 3 4" asked for as "rd.gz" gives "12 19 rd.gz 3 4" and a
  // newline.
  std::istringstream in(root.Read(std::string(kPatch) + "/checksum.vorn"));
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string crc, bytes, listed, rest;
    words >> crc >> bytes >> listed;
    std::getline(words, rest);
    // The whole name must match, case included, so a planted "zimage.old" or "ZIMAGE" line is
    // never returned for "zImage".
    if (listed == name) return crc + " " + bytes + " " + asName + rest + "\n";
  }
  // FAIL and the ASSERT macros need a void function, so the failure is recorded here and the
  // caller goes on with an empty string.
  ADD_FAILURE() << "no line for " << name;
  return {};
}

// Each row gives the name on the boot partition first and the name in the patch second; they
// differ for the ramdisk alone. The last value is 1 where a missing file makes the presence check
// or the backup fail, and 0 for the vendor file, which may be absent on either side.
std::vector<UPDTPatchInfo> Template() {
  return {{"zImage", "zImage", 0, 0, 0, 0, 0, 0, 1},
          {"rd.gz", "rd.bin", 0, 0, 0, 0, 0, 0, 1},
          {"vendor", "vendor", 0, 0, 0, 0, 0, 0, 0}};
}

// GoogleTest builds a new fixture for each test, so the root and its log start fresh per test.
// They do not start fresh per case: tests that loop over a table must undo or overwrite what the
// case before left behind.
class BootFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // These globals outlive a test, so they are set again each time rather than trusted to hold
    // the value from the last one.
    std::strcpy(gszVolumePath, "/volume1");
    std::strcpy(gszPatchDir, kPatch);
    gblEmmcBoot = 0;
    for (const char* tool : {"/bin/mkdir", "/bin/cp", "/bin/rm"}) root_.LinkTool(tool);
    root_.StubTool("/bin/sync");
    root_.StubTool("/usr/vorn/sbin/vorn_system_dump");
    vxm::test::StubCksum(root_);
    root_.WriteKeyValues("/etc.defaults/vorninfo.conf", {{"unique", "vxm_x86_demo"}});
    root_.WriteVersion("/etc.defaults/VERSION", {{"majorversion", "6"},
                                                 {"minorversion", "2"},
                                                 {"buildphase", "0"},
                                                 {"productversion", "6.2"},
                                                 {"buildnumber", "25556"}});
    // The install reads this file too: InstallFailures cuts it down to its unique line and expects
    // the install to stop with the reader's code, 7.
    root_.WriteVersion(std::string(kPatch) + "/VERSION", {{"unique", "vxm_x86_demo"},
                                                          {"majorversion", "6"},
                                                          {"minorversion", "2"},
                                                          {"buildphase", "0"},
                                                          {"productversion", "6.2"},
                                                          {"buildnumber", "25600"},
                                                          {"extractsize", "10"},
                                                          {"packageextractsize", "1"},
                                                          {"indexdbextractsize", "1"},
                                                          {"vornhdpackimgextractsize", "1"}});
    // What the boot partition holds before the update.
    root_.Write("/tmp/bootmnt/zImage", "old kernel");
    // The partition keeps the ramdisk as rd.gz while the patch carries rd.bin; a test that mixes
    // up the two names looks at a file that does not exist.
    root_.Write("/tmp/bootmnt/rd.gz", "old ramdisk image");
    root_.Write("/tmp/bootmnt/vendor", "old vendor");
    // Not a real checksum line on purpose: finding this text later shows that the list was not
    // rebuilt.
    root_.Write("/tmp/bootmnt/checksum.vorn", "old list\n");
    root_.Mkdir(kPatch);
    // This call takes a path inside the test root, while the ::chdir in TearDown takes a path of
    // the host. If it fails, GoogleTest skips the test body but still runs TearDown.
    ASSERT_EQ(vxm::sys::chdir(kPatch), 0);
  }
  // The process leaves the root's folder before root_ is destroyed, so the next test does not
  // start in a folder of an earlier root.
  void TearDown() override { ::chdir(saved_.c_str()); }

  // The patch with the given files and a checksum list naming them all.
  void Patch(const std::vector<std::string>& files, const std::string& extraLines = "") {
    // The content carries the patch's name of the file, so "new rd.bin contents" found in rd.gz
    // shows which file was copied. Files from an earlier call stay in the folder; a caller that
    // wants fewer must remove them first.
    for (const auto& f : files)
      root_.Write(std::string(kPatch) + "/" + f, "new " + f + " contents");
    vxm::test::WriteChecksumList(root_, kPatch, files);
    // The extra lines go ahead of the real ones, so a search that matches loosely would meet them
    // first.
    root_.Write(std::string(kPatch) + "/checksum.vorn",
                extraLines + root_.Read(std::string(kPatch) + "/checksum.vorn"));
  }
  // Drops the patch list's line for name.
  void DropLine(const std::string& name) {
    std::string list = root_.Read(std::string(kPatch) + "/checksum.vorn");
    // Asking for the same name twice gives back the line's own text with its newline. The search
    // relies on the list parting its fields with single blanks, because ListLine joins them that
    // way. For a name that is not listed, the empty result erases nothing and the failure is
    // already recorded.
    std::string line = ListLine(root_, name, name);
    list.erase(list.find(line), line.size());
    root_.Write(std::string(kPatch) + "/checksum.vorn", list);
  }

  // Taken when the fixture is constructed, before SetUp changes the working directory.
  std::string saved_ = std::filesystem::current_path();
  TestRoot root_;
};

TEST_F(BootFiles, PresenceCheck) {
  struct Case {
    const char* name;
    std::vector<std::string> files;
    bool vendorOnBoot;
    int rc;
    // Holds the rows up to the one where the check stops. Without a ramdisk it is {1, 0}: the
    // kernel's row was already marked when the second row failed, and the third is left unchecked.
    std::vector<int> need;
    const char* logged;
  };
  const Case cases[] = {
      {"all", {"zImage", "rd.bin", "vendor"}, true, 0, {1, 1, 1}, nullptr},
      {"no vendor", {"zImage", "rd.bin"}, true, 0, {1, 1, 0}, nullptr},
      {"no vendor anywhere", {"zImage", "rd.bin"}, false, 0, {1, 1, 0}, nullptr},
      {"no kernel", {"rd.bin", "vendor"}, true, -1, {0}, "Lake of zImage for upgrade"},
      {"no ramdisk", {"zImage", "vendor"}, true, -1, {1, 0}, "Lake of rd.bin for upgrade"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Patch only adds files, so what the previous case wrote would hide the file this case leaves
    // out.
    for (const char* f : {"zImage", "rd.bin", "vendor"})
      root_.Remove(std::string(kPatch) + "/" + f);
    Patch(c.files);
    if (!c.vendorOnBoot) root_.Remove("/tmp/bootmnt/vendor");
    auto rows = Template();
    EXPECT_EQ(VORNBootInitPatch(rows.data(), 3), c.rc);
    for (size_t i = 0; i < c.need.size(); ++i) EXPECT_EQ(rows[i].fneedupdate, c.need[i]) << i;
    if (c.logged) {
      EXPECT_TRUE(Contains(root_.SyslogLines(), c.logged));
    }
    if (c.rc != 0) continue;
    struct stat st;
    ASSERT_EQ(vxm::sys::stat("zImage", &st), 0);
    // st_blocks counts units of 512 bytes, so datalen is the space the file takes on disk and not
    // its length. On a file system with blocks of 4096 bytes the 19 bytes of "new zImage contents"
    // take 8 units, which gives 4096.
    EXPECT_EQ(rows[0].datalen, st.st_blocks * 512);
    // An image the patch leaves out keeps the size of the copy in place.
    if (!rows[2].fneedupdate) {
      // Stays 0 when neither the patch nor the partition has a vendor file.
      uint32_t want = 0;
      if (c.vendorOnBoot && vxm::sys::stat("/tmp/bootmnt/vendor", &st) == 0)
        want = static_cast<uint32_t>(st.st_blocks * 512);
      EXPECT_EQ(rows[2].datalen, want);
    }
    // Put back for the next case, since one of them removes it.
    root_.Write("/tmp/bootmnt/vendor", "old vendor");
  }
}

TEST_F(BootFiles, InstallRebuildsTheListInRowOrder) {
  // Names that merely contain a row's name, in any case, are not its lines.
  Patch({"zImage", "rd.bin", "vendor", "hda1.tgz"}, "1 2 zimage.old 3 4\n5 6 ZIMAGE 7 8\n");
  // A list planted under the scratch name is not written through.
  root_.Write("/volume1/victim", "keep");
  // The link stands where the install gathers its new list, so a plain open for writing would
  // overwrite the victim file.
  ASSERT_EQ(::symlink(root_.Host("/volume1/victim").c_str(),
                      root_.Host("/tmp/checksum.vorn.tmp").c_str()),
            0);
  auto rows = Template();
  ASSERT_EQ(VORNBootInitPatch(rows.data(), 3), 0);
  ASSERT_EQ(UPDTPatchFilesInstall(rows.data(), 3, 0), 0);

  // The ramdisk goes where the loader, the backup and the restore look for it.
  EXPECT_EQ(root_.Read("/tmp/bootmnt/zImage"), "new zImage contents");
  EXPECT_EQ(root_.Read("/tmp/bootmnt/rd.gz"), "new rd.bin contents");
  EXPECT_EQ(root_.Read("/tmp/bootmnt/vendor"), "new vendor contents");
  EXPECT_FALSE(root_.Exists("/tmp/bootmnt/rd.bin"));
  // An exact match also shows what must be left out: the two planted lines, and the line of
  // hda1.tgz, which the patch lists but no row names.
  EXPECT_EQ(root_.Read("/tmp/bootmnt/checksum.vorn"), ListLine(root_, "zImage", "zImage") +
                                                          ListLine(root_, "rd.bin", "rd.gz") +
                                                          ListLine(root_, "vendor", "vendor"));
  EXPECT_EQ(root_.Read("/volume1/victim"), "keep");
  // Passes because the ramdisk's line was renamed along with the file; a line still naming rd.bin
  // would point at a file the partition does not have.
  EXPECT_EQ(VORNBootVerifyPatch("/tmp/bootmnt"), 0);
}

// The patch's list may name the ramdisk as the boot partition keeps it or
// as the patch carries it; either way its line lands under "rd.gz".
TEST_F(BootFiles, RamdiskListedUnderEitherName) {
  struct Case {
    const char* listed;
    const char* logged;
  };
  const Case cases[] = {
      {"rd.gz",
       "checksum generated by [/bin/grep -i rd.gz checksum.vorn >> /tmp/checksum.vorn.tmp]"},
      {"rd.bin",
       "checksum generated by [/bin/grep -i rd.bin checksum.vorn >> /tmp/checksum.vorn.tmp]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.listed);
    Patch({"zImage", "rd.bin", "vendor"});
    const std::string list = std::string(kPatch) + "/checksum.vorn";
    const std::string line = ListLine(root_, "rd.bin", "rd.bin");
    std::string text = root_.Read(list);
    // Only the name in the line changes, and its sum still describes the patch's rd.bin. In the
    // second case the line is replaced by itself.
    text.replace(text.find(line), line.size(), ListLine(root_, "rd.bin", c.listed));
    root_.Write(list, text);
    auto rows = Template();
    ASSERT_EQ(VORNBootInitPatch(rows.data(), 3), 0);
    ASSERT_EQ(UPDTPatchFilesInstall(rows.data(), 3, 0), 0);
    // Both cases write to one log, but each message names its own grep pattern, so the first
    // case's message cannot satisfy the second.
    EXPECT_TRUE(Contains(root_.SyslogLines(), c.logged));
    // The patch's list now holds the ramdisk under the name of this case, so that name is the one
    // to look up.
    EXPECT_EQ(root_.Read("/tmp/bootmnt/checksum.vorn"), ListLine(root_, "zImage", "zImage") +
                                                            ListLine(root_, c.listed, "rd.gz") +
                                                            ListLine(root_, "vendor", "vendor"));
    EXPECT_EQ(VORNBootVerifyPatch("/tmp/bootmnt"), 0);
  }
}

TEST_F(BootFiles, InstallWithoutVendorLeavesItsLineOut) {
  // The list has a vendor line although the patch carries no such file. The row's mark decides,
  // not the list: the vendor file is not replaced and its line is not taken over.
  Patch({"zImage", "rd.bin"}, "1 2 vendor 3 4\n");
  auto rows = Template();
  ASSERT_EQ(VORNBootInitPatch(rows.data(), 3), 0);
  ASSERT_EQ(UPDTPatchFilesInstall(rows.data(), 3, 0), 0);
  EXPECT_EQ(root_.Read("/tmp/bootmnt/vendor"), "old vendor");
  EXPECT_EQ(root_.Read("/tmp/bootmnt/checksum.vorn"),
            ListLine(root_, "zImage", "zImage") + ListLine(root_, "rd.bin", "rd.gz"));
}

TEST_F(BootFiles, InstallFailures) {
  enum Damage { kNone, kRamdiskLine, kNulInLine, kPatchVersion };
  struct Case {
    const char* name;
    // Set by hand in place of VORNBootInitPatch, which would refuse a patch without a kernel and
    // so never reach the install with {0, 0, 0}.
    std::vector<int> need;  // fneedupdate per row
    Damage damage;
    int rc;
    const char* logged;
  };
  // With no row marked, no line is gathered, and the step that fails is the last one, the copy of
  // the scratch list onto the partition.
  const Case cases[] = {
      {"nothing to install",
       {0, 0, 0},
       kNone,
       -1,
       "Cmd [/bin/cp -f /tmp/checksum.vorn.tmp /tmp/bootmnt/checksum.vorn] fail, ret = -1"},
      {"no line for the ramdisk",
       {1, 1, 1},
       kRamdiskLine,
       -1,
       "Fail to get checksum. [/bin/grep -i rd.gz checksum.vorn >> /tmp/checksum.vorn.tmp]"},
      // A damaged list: a NUL byte ahead of the name the line carries.
      {"NUL in the ramdisk line",
       {1, 1, 1},
       kNulInLine,
       -1,
       "Fail to get checksum. [/bin/grep -i rd.gz checksum.vorn >> /tmp/checksum.vorn.tmp]"},
      // The reader's own code comes back.
      {"unreadable patch version",
       {1, 1, 1},
       kPatchVersion,
       7,
       "Failed to get patch (/volume1/upd@te) info"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Patch({"zImage", "rd.bin", "vendor"});
    if (c.damage == kRamdiskLine) DropLine("rd.bin");
    if (c.damage == kNulInLine) {
      std::string list = root_.Read(std::string(kPatch) + "/checksum.vorn");
      size_t at = list.find(ListLine(root_, "rd.bin", "rd.bin"));
      ASSERT_NE(at, std::string::npos);
      // The position found is the start of the line, so the first digit of the sum becomes NUL
      // while the name after it stays intact. The line must still count as missing.
      list[at] = '\0';
      root_.Write(std::string(kPatch) + "/checksum.vorn", list);
    }
    std::string version = root_.Read(std::string(kPatch) + "/VERSION");
    if (c.damage == kPatchVersion) root_.Write(std::string(kPatch) + "/VERSION", "unique=\"x\"\n");
    auto rows = Template();
    for (size_t i = 0; i < rows.size(); ++i) rows[i].fneedupdate = c.need[i];
    EXPECT_EQ(UPDTPatchFilesInstall(rows.data(), 3, 0), c.rc);
    EXPECT_TRUE(Contains(root_.SyslogLines(), c.logged));
    // The list on the partition is replaced last, once all lines are gathered, so a failed install
    // leaves the old one. The images may have changed by then, which is why a restore has to
    // follow.
    EXPECT_EQ(root_.Read("/tmp/bootmnt/checksum.vorn"), "old list\n");
    // Patch does not write VERSION, so the damage would otherwise carry over to later cases.
    root_.Write(std::string(kPatch) + "/VERSION", version);
  }
}

TEST_F(BootFiles, KeepListCopiesFilesOnly) {
  Patch({"zImage", "rd.bin", "vendor"});
  root_.Write(std::string(kPatch) + "/checksum.vorn", "");  // no line would match
  auto rows = Template();
  ASSERT_EQ(VORNBootInitPatch(rows.data(), 3), 0);
  // The last argument of 1 leaves the partition's list alone and skips the search for lines. With
  // 0 this empty list would make the install return -1, as a missing line does in InstallFailures.
  ASSERT_EQ(UPDTPatchFilesInstall(rows.data(), 3, 1), 0);
  EXPECT_EQ(root_.Read("/tmp/bootmnt/zImage"), "new zImage contents");
  EXPECT_EQ(root_.Read("/tmp/bootmnt/checksum.vorn"), "old list\n");
}

TEST_F(BootFiles, ChecksumListRowIsNeverInstalled) {
  // Both rows come already marked for update, so no presence check is needed.
  Patch({"zImage"});
  std::vector<UPDTPatchInfo> rows = {{"checksum.vorn", "checksum.vorn", 0, 0, 0, 0, 0, 1, 1},
                                     {"zImage", "zImage", 0, 0, 0, 0, 0, 1, 1}};
  // The return value is the real check here. The patch's list has no line for checksum.vorn
  // itself, so an install that treated this row like the others would fail for want of one.
  ASSERT_EQ(UPDTPatchFilesInstall(rows.data(), 2, 0), 0);
  EXPECT_EQ(root_.Read("/tmp/bootmnt/checksum.vorn"), ListLine(root_, "zImage", "zImage"));
}

TEST_F(BootFiles, RestoreAfterFailedInstallGivesBackTheOldFiles) {
  Patch({"zImage", "rd.bin", "vendor"});
  // The vendor line is missing: the install stops after kernel and ramdisk.
  DropLine("vendor");
  const std::string before[] = {root_.Read("/tmp/bootmnt/zImage"), root_.Read("/tmp/bootmnt/rd.gz"),
                                root_.Read("/tmp/bootmnt/vendor")};
  // The backup must overwrite this copy, or the restore would bring back a kernel older than the
  // one just replaced.
  root_.Write("/volume1/vornb@ckup/zImage", "stale copy of an older update");

  auto rows = Template();
  ASSERT_EQ(VORNBootInitPatch(rows.data(), 3), 0);
  ASSERT_EQ(UPDTBootFilesBackup(rows.data(), 3), 0);
  ASSERT_EQ(UPDTPatchFilesInstall(rows.data(), 3, 0), -1);
  // Makes sure that the failed install did change the partition; otherwise the restore would have
  // nothing to prove.
  ASSERT_EQ(root_.Read("/tmp/bootmnt/rd.gz"), "new rd.bin contents");
  EXPECT_EQ(UPDTBootFilesRestore(rows.data(), 3), 0);
  EXPECT_EQ(root_.Read("/tmp/bootmnt/zImage"), before[0]);
  EXPECT_EQ(root_.Read("/tmp/bootmnt/rd.gz"), before[1]);
  EXPECT_EQ(root_.Read("/tmp/bootmnt/vendor"), before[2]);
}

TEST_F(BootFiles, RestoreAfterAnInstallPutsTheOldListBack) {
  Patch({"zImage", "rd.bin", "vendor"});
  root_.Write("/volume1/vornb@ckup/checksum.vorn", "stale list of an older update\n");
  auto rows = Template();
  ASSERT_EQ(VORNBootInitPatch(rows.data(), 3), 0);
  ASSERT_EQ(UPDTBootFilesBackup(rows.data(), 3), 0);
  EXPECT_EQ(root_.Read("/volume1/vornb@ckup/checksum.vorn"), "old list\n");
  ASSERT_EQ(UPDTPatchFilesInstall(rows.data(), 3, 0), 0);
  // Shows that the install replaced the list, so that finding the old text afterwards is the work
  // of the restore.
  ASSERT_NE(root_.Read("/tmp/bootmnt/checksum.vorn"), "old list\n");
  // As after a verification that kept failing: files and list go back together.
  EXPECT_EQ(UPDTBootFilesRestore(rows.data(), 3), 0);
  EXPECT_EQ(root_.Read("/tmp/bootmnt/zImage"), "old kernel");
  EXPECT_EQ(root_.Read("/tmp/bootmnt/checksum.vorn"), "old list\n");
}

TEST_F(BootFiles, BackupOfARequiredFileFails) {
  Patch({"zImage", "rd.bin", "vendor"});
  root_.Remove("/tmp/bootmnt/rd.gz");
  auto rows = Template();
  // Succeeds although rd.gz is gone, since it looks for the patch's images. The backup is the
  // first step that needs the partition's own ramdisk.
  ASSERT_EQ(VORNBootInitPatch(rows.data(), 3), 0);
  EXPECT_EQ(UPDTBootFilesBackup(rows.data(), 3), -1);
  EXPECT_TRUE(Contains(root_.SyslogLines(),
                       "fail to backup images. cp -f /tmp/bootmnt/rd.gz /volume1/vornb@ckup"));
}

TEST_F(BootFiles, BackupSkipsAMissingOptionalFile) {
  Patch({"zImage", "rd.bin", "vendor"});
  root_.Remove("/tmp/bootmnt/vendor");
  // The backup must delete this leftover. The restore takes a missing copy to mean that the file
  // did not exist before, so a stale one would end up on the partition.
  root_.Write("/volume1/vornb@ckup/vendor", "vendor of an older update");
  auto rows = Template();
  ASSERT_EQ(VORNBootInitPatch(rows.data(), 3), 0);
  ASSERT_EQ(UPDTBootFilesBackup(rows.data(), 3), 0);
  EXPECT_EQ(root_.Read("/volume1/vornb@ckup/zImage"), "old kernel");
  // No copy: a restore removes the vendor file that was not there before.
  EXPECT_FALSE(root_.Exists("/volume1/vornb@ckup/vendor"));
  ASSERT_EQ(UPDTPatchFilesInstall(rows.data(), 3, 0), 0);
  EXPECT_EQ(UPDTBootFilesRestore(rows.data(), 3), 0);
  EXPECT_FALSE(root_.Exists("/tmp/bootmnt/vendor"));
  EXPECT_EQ(root_.Read("/tmp/bootmnt/rd.gz"), "old ramdisk image");
}

// A link planted at the backup folder would have the copies land wherever
// it points: the run makes the folder anew.
TEST_F(BootFiles, BackupFolderLinkIsReplacedByAFolder) {
  Patch({"zImage", "rd.bin", "vendor"});
  root_.Mkdir("/elsewhere");
  ASSERT_EQ(::symlink(root_.Host("/elsewhere").c_str(), root_.Host("/volume1/vornb@ckup").c_str()),
            0);
  auto rows = Template();
  ASSERT_EQ(VORNBootInitPatch(rows.data(), 3), 0);
  ASSERT_EQ(UPDTBootFilesBackup(rows.data(), 3), 0);
  EXPECT_TRUE(std::filesystem::is_empty(root_.Host("/elsewhere")));
  // symlink_status looks at the entry itself. A plain is_directory on the path would follow a link
  // and also accept the folder it points to.
  EXPECT_TRUE(std::filesystem::is_directory(
      std::filesystem::symlink_status(root_.Host("/volume1/vornb@ckup"))));
  EXPECT_EQ(root_.Read("/volume1/vornb@ckup/zImage"), "old kernel");
  EXPECT_EQ(root_.Read("/volume1/vornb@ckup/checksum.vorn"), "old list\n");
}

// Without a record, the backup of an earlier run stays only when the
// partition already holds each of the patch's images and vornb@ckup a
// regular copy of each: anything else takes the backup anew.
TEST_F(BootFiles, BackupOfAnEarlierRunKeptWithoutItsRecord) {
  // Two blocks of the comparison and then some.
  const std::string kernel = std::string(70000, 'k') + "new kernel";
  struct Case {
    const char* name;
    std::function<void(const TestRoot&)> change;
    bool kept;
  };
  // The first case is the one to be kept, and each of the others changes a single thing about it.
  // The ramdisk case adds one byte to 19 equal ones, so a comparison that stopped at the end of
  // the shorter file would miss it.
  const Case cases[] = {
      {"the partition holds the patch's files", nullptr, true},
      {"a kernel that differs past the first block",
       [&](const TestRoot& r) {
         std::string other = kernel;
         // The length stays at 70010 bytes, so only a comparison that reads on past the first
         // block finds the change.
         other[40000] = 'x';
         r.Write("/tmp/bootmnt/zImage", other);
       },
       false},
      {"a ramdisk of another length",
       [](const TestRoot& r) { r.Write("/tmp/bootmnt/rd.gz", "new rd.bin contents!"); }, false},
      {"no kernel on the partition", [](const TestRoot& r) { r.Remove("/tmp/bootmnt/zImage"); },
       false},
      {"a FIFO for the kernel on the partition",
       [](const TestRoot& r) {
         r.Remove("/tmp/bootmnt/zImage");
         // Opening a FIFO for reading normally waits for a writer, so code that opened the kernel
         // before looking at its type could hang here.
         ASSERT_EQ(::mkfifo(r.Host("/tmp/bootmnt/zImage").c_str(), 0644), 0);
       },
       false},
      {"no copy of the vendor file",
       [](const TestRoot& r) { r.Remove("/volume1/vornb@ckup/vendor"); }, false},
      {"a link for the copy of the kernel",
       [](const TestRoot& r) {
         r.Remove("/volume1/vornb@ckup/zImage");
         // The content is that of a proper copy, so the type of the entry is all that speaks
         // against it.
         r.Write("/elsewhere/zImage", "old kernel");
         ASSERT_EQ(::symlink(r.Host("/elsewhere/zImage").c_str(),
                             r.Host("/volume1/vornb@ckup/zImage").c_str()),
                   0);
       },
       false},
      {"a link for the backup folder",
       [](const TestRoot& r) {
         // The three copies remain regular files and can still be reached through the link; the
         // folder being a link is what must turn the backup down.
         std::filesystem::rename(r.Host("/volume1/vornb@ckup"), r.Host("/elsewhere"));
         ASSERT_EQ(::symlink(r.Host("/elsewhere").c_str(), r.Host("/volume1/vornb@ckup").c_str()),
                   0);
       },
       false},
  };
  Patch({"zImage", "rd.bin", "vendor"});
  root_.Write(std::string(kPatch) + "/zImage", kernel);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The kernel is removed before it is written again because an earlier case may have left a
    // FIFO in its place, and writing into that would wait for a reader.
    for (const char* gone : {"/elsewhere", "/volume1/vornb@ckup", "/tmp/bootmnt/zImage"})
      root_.Remove(gone);
    root_.Write("/volume1/vornb@ckup/zImage", "old kernel");
    root_.Write("/volume1/vornb@ckup/rd.gz", "old ramdisk image");
    root_.Write("/volume1/vornb@ckup/vendor", "old vendor");
    root_.Write("/tmp/bootmnt/zImage", kernel);
    root_.Write("/tmp/bootmnt/rd.gz", "new rd.bin contents");
    root_.Write("/tmp/bootmnt/vendor", "new vendor contents");
    if (c.change) c.change(root_);
    auto rows = Template();
    ASSERT_EQ(VORNBootInitPatch(rows.data(), 3), 0);
    // The first case logs the message looked for below, so only lines added after this point count
    // for the current case.
    const size_t logged = root_.SyslogLines().size();
    EXPECT_EQ(UPDTBootFilesBackupKept(rows.data(), 3), c.kept ? 1 : 0);
    const std::vector<std::string> lines = root_.SyslogLines();
    EXPECT_EQ(Contains({lines.begin() + static_cast<std::ptrdiff_t>(logged), lines.end()},
                       "keep the backup that an earlier run took"),
              c.kept);
  }
}

// What a rerun reads in b@ckup's records: the record as written, a
// boot-files record of the build before the sum line as it stands, and
// anything else (or anything in the folder's place) as damaged.
TEST_F(BootFiles, BackupRecordsAsRead) {
  using updt::boot::RecordRead;
  const std::string folder = std::string(kPatch) + "/b@ckup";
  const std::string saved = "folder=/volume1/vornb@ckup\npart=zImage\npart=rd.gz\n";
  struct Case {
    const char* name;
    const char* record;
    std::function<void(const TestRoot&, const std::string& path)> place;
    RecordRead read;
    // What the reader must hand back: the text without its sum line, or nothing when the record is
    // absent or damaged.
    std::string text;
    bool folder = true;    // b@ckup made first
    bool outside = false;  // the record's copy stands behind a link
  };
  // Stores the bytes as given, with no sum line added, as the previous build left its records. The
  // inner lambda copies the text because it outlives this call's argument.
  const auto raw = [](std::string bytes) {
    return [bytes](const TestRoot& r, const std::string& p) { r.Write(p, bytes); };
  };
  const auto written = [](std::string text) {
    return [text](const TestRoot&, const std::string& p) {
      // The writer takes the bare file name and finds the folder itself, so only the last part of
      // the path is passed on. A failed ASSERT leaves this lambda, not the whole test.
      ASSERT_TRUE(updt::boot::WriteBackupRecord(std::filesystem::path(p).filename().c_str(), text));
    };
  };
  const Case cases[] = {
      {"written", updt::boot::kBootFilesRecord, written(saved), RecordRead::kRead, saved},
      {"of the previous build", updt::boot::kBootFilesRecord, raw(saved), RecordRead::kRead, saved},
      {"of the previous build, no file saved", updt::boot::kBootFilesRecord,
       raw("folder=/volume1/vornb@ckup\n"), RecordRead::kRead, "folder=/volume1/vornb@ckup\n"},
      // The sum covers the whole text, not its start alone.
      {"a byte changed in the second half", updt::boot::kBootFilesRecord,
       [&](const TestRoot& r, const std::string& p) {
         written(saved)(r, p);
         std::string bytes = r.Read(p);
         // The text is 50 bytes long, so this is byte 37, the "e" of "part=zImage", which becomes
         // "E". The line keeps a valid form, and only the sum can tell that it changed.
         bytes[saved.size() * 3 / 4] ^= 0x20;
         r.Write(p, bytes);
       },
       RecordRead::kDamaged, ""},
      {"cut inside a line", updt::boot::kBootFilesRecord, raw(saved.substr(0, saved.size() - 3)),
       RecordRead::kDamaged, ""},
      {"a line of another form", updt::boot::kBootFilesRecord, raw(saved + "zImage\n"),
       RecordRead::kDamaged, ""},
      {"a file named by nothing", updt::boot::kBootFilesRecord, raw(saved + "part=\n"),
       RecordRead::kDamaged, ""},
      {"no folder line first", updt::boot::kBootFilesRecord, raw("part=zImage\n" + saved),
       RecordRead::kDamaged, ""},
      {"a sum that does not hold", updt::boot::kBootFilesRecord,
       raw(saved + "sum 0000000000000000\n"), RecordRead::kDamaged, ""},
      {"emptied", updt::boot::kBootFilesRecord, raw(""), RecordRead::kDamaged, ""},
      // The plan had its sum line from the start.
      {"a plan without its sum", updt::boot::kFlashPlanRecord,
       raw("vxm flash plan 1\nerasesize 10000\n"), RecordRead::kDamaged, ""},
      {"none", updt::boot::kBootFilesRecord, [](const TestRoot&, const std::string&) {},
       RecordRead::kAbsent, "", false},
      {"the folder a regular file", updt::boot::kBootFilesRecord,
       [&](const TestRoot& r, const std::string&) { r.Write(folder, saved); }, RecordRead::kDamaged,
       "", false},
      {"the folder a link to one with the record", updt::boot::kBootFilesRecord,
       [&](const TestRoot& r, const std::string&) {
         // The record behind the link is well formed and would be accepted in a real folder. It
         // must be refused because of the link, and dropping the records must not delete it
         // through the link either.
         r.Write("/elsewhere/boot_files.saved", saved);
         ASSERT_EQ(::symlink(r.Host("/elsewhere").c_str(), r.Host(folder).c_str()), 0);
       },
       RecordRead::kDamaged, "", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    root_.Remove(folder);
    root_.Remove("/elsewhere");
    if (c.folder) root_.Mkdir(folder);
    c.place(root_, folder + "/" + c.record);
    // Starts empty in each case, so an empty result also shows that a refused record leaves no
    // partial text behind.
    std::string text;
    EXPECT_EQ(updt::boot::ReadBackupRecord(c.record, &text), c.read);
    EXPECT_EQ(text, c.text);
    // Nothing outside the folder goes with the records.
    updt::boot::DropBackupRecords();
    EXPECT_EQ(root_.Exists("/elsewhere/boot_files.saved"), c.outside);
  }
}

TEST_F(BootFiles, RestoreGoesOnAfterAFailedRow) {
  auto rows = Template();
  // The marks are set by hand and no backup is run. A row without a copy is restored by removing
  // its target, and here that target is missing as well.
  rows[0].fneedupdate = 1;  // no copy, no target: the removal fails
  rows[1].fneedupdate = 1;
  root_.Remove("/tmp/bootmnt/zImage");
  root_.Write("/volume1/vornb@ckup/rd.gz", "saved ramdisk");
  // The failure of the first row is still reported although the second one is restored after it.
  EXPECT_EQ(UPDTBootFilesRestore(rows.data(), 3), -1);
  EXPECT_EQ(root_.Read("/tmp/bootmnt/rd.gz"), "saved ramdisk");
  EXPECT_EQ(root_.Read("/tmp/bootmnt/vendor"), "old vendor");
  auto log = root_.SyslogLines();
  EXPECT_TRUE(Contains(log, "Restore [zImage] fail, remove it from vornboot"));
  EXPECT_TRUE(Contains(log, "Skip restoring [vendor]"));
}

TEST_F(BootFiles, VerifyFindsAChangedByte) {
  Patch({"zImage", "rd.bin", "vendor"});
  auto rows = Template();
  ASSERT_EQ(VORNBootInitPatch(rows.data(), 3), 0);
  ASSERT_EQ(UPDTPatchFilesInstall(rows.data(), 3, 0), 0);
  ASSERT_EQ(VORNBootVerifyPatch("/tmp/bootmnt"), 0);
  // Same length as before with only the last letter changed, so a check of sizes alone would not
  // notice.
  root_.Write("/tmp/bootmnt/vendor", "new vendor contentz");
  EXPECT_EQ(VORNBootVerifyPatch("/tmp/bootmnt"), -1);
  EXPECT_TRUE(Contains(root_.SyslogLines(), "VORNBootVerifyPatch("));
}

}  // namespace

namespace {

// -a: the recovery copy of the patch under a root, against its own list.
TEST(RecoveryCheck, GoodAndDamagedFolder) {
  // Each pass has its own root, so the log of the good pass cannot mix with that of the damaged
  // one.
  for (bool damaged : {false, true}) {
    SCOPED_TRACE(damaged ? "damaged" : "good");
    TestRoot root;
    updt_test::MakeMachine(root);
    vxm::test::StubCksum(root);
    const std::string folder = "/tmpRoot/.vorn/patch";
    root.Write(folder + "/zImage", "recovery kernel");
    root.Write(folder + "/rd.bin", "recovery ramdisk");
    vxm::test::WriteChecksumList(root, folder, {"zImage", "rd.bin"});
    // Written after the list was made, so the list still describes the intact ramdisk. The length
    // is unchanged; one letter differs in case.
    if (damaged) root.Write(folder + "/rd.bin", "recovery ramdisK");
    // The option takes the mounted root and not the patch folder; the program adds /.vorn/patch
    // itself, as the logged path shows.
    EXPECT_EQ(updt_test::RunMain({"-a", "/tmpRoot"}), damaged ? -1 : 0);
    EXPECT_EQ(Contains(root.SyslogLines(), "fail to verify recover patch at " + folder), damaged);
  }
}

}  // namespace
