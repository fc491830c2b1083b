// Every failure code a machine root can reach, made to happen by a fault in
// the machine, through the updater binary: the return value, the final
// progress record, the outcome line, and the boot device, the volume and
// the patch as the failed run promises to leave them (a run that fails
// before it changes anything leaves them alone; one that fails after it
// wrote the boot device or staged rolls back to the same bytes).
//
// Not reachable on a machine root: code 1 (root opens even a removed
// folder), code 23 (call 405 answers ENOSYS, as on a kernel without it) and
// code 19 from the boot-loader script (only a failed fork counts; a missing
// shell is the script's own failure).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "support/boot_mount.h"
#include "support/cksum.h"
#include "support/fifo.h"
#include "support/flash.h"
#include "support/root.h"
#include "updater/full_machine.h"
#include "updater/machine.h"
#include "updater/staging_fixture.h"
#include "vlibc/cksum.h"

namespace {

using updt_test::BootLayout;
using updt_test::FullMachine;
using updt_test::HasLine;
using updt_test::kPatchDir;
using vxm::test::TestRoot;

constexpr const char* kSuccess =
    "Congratulations!! The update has been completed!! Do configupdate when next bootup.";

std::string InPatch(const std::string& name) { return std::string(kPatchDir) + "/" + name; }

struct Row {
  const char* name;
  int rc;
  char stage;
  const char* line;  // the cause, in syslog
  std::function<void(const TestRoot&)> setup;
  BootLayout layout = BootLayout::kRawFlash;
  std::vector<std::string> args = {"-v", "/volume1"};
  std::string argv0 = "/volume1/upd@te/updater";
  bool startInDoomedFolder = false;  // the run starts in a folder removed under it
  // A first run of the same update killed right after the staging call
  // that holds this text; the row's fault is then made for the rerun,
  // which must leave the machine as it was before the first run.
  const char* killedAfter = nullptr;
  size_t kernel = 0x20123;  // raw flash: a larger one takes blocks of the ramdisk's
  std::function<void(const TestRoot&)> check = nullptr;  // what else the run must leave
};

TEST(FailureMatrix, EveryReachableCode) {
  const auto failFlashWrites = [](const TestRoot& r) {
    vxm::test::SetFlashKey(r, "/dev/mtd1", "fail_write_after", "1");
  };
  const auto plantBackupFile = [](const TestRoot& r) { r.Write(InPatch("b@ckup"), "a file"); };
  const auto backupFileKept = [](const TestRoot& r) {
    struct stat st;
    ASSERT_EQ(::lstat(r.Host(InPatch("b@ckup")).c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(r.Read(InPatch("b@ckup")), "a file");
  };
  const auto backupFileRow = [&](BootLayout layout) {
    return Row{"the backup folder a regular file",
               15,
               'P',
               "damaged backup record [/volume1/upd@te/b@ckup]",
               plantBackupFile,
               layout,
               {"-v", "/volume1"},
               "/volume1/upd@te/updater",
               false,
               nullptr,
               Row{}.kernel,
               backupFileKept};
  };
  const Row rows[] = {
      {"patch folder missing",
       3,
       'A',
       "fail to chdir, errno = 2",
       nullptr,
       BootLayout::kRawFlash,
       {"-v", "/volume1"},
       "/volume1/nowhere/updater"},
      {"small update of another model",
       12,
       'A',
       "fail to analyze smallupdate Unique",
       [](const TestRoot& r) { updt_test::SetKey(r, InPatch("VERSION"), "unique", "vxm_other"); },
       BootLayout::kRawFlash,
       {"-r", "/volume1"}},
      {"system partition too small", 16, 'A', "System Partition is not sufficient",
       [](const TestRoot& r) {
         updt_test::StubSfdisk(r, {{1, {2048, 844479}}, {3, {100, 1}}});
       }},
      // Anyone may plant a FIFO in /tmp: the message is not held up by it.
      {"system partition too small, a FIFO at the message file",
       16,
       'A',
       "System Partition is not sufficient",
       [](const TestRoot& r) {
         updt_test::StubSfdisk(r, {{1, {2048, 844479}}, {3, {100, 1}}});
         ASSERT_EQ(::mkfifo(r.Host("/tmp/update.message").c_str(), 0666), 0);
       },
       BootLayout::kRawFlash,
       {"-v", "/volume1"},
       "/volume1/upd@te/updater",
       false,
       nullptr,
       Row{}.kernel,
       [](const TestRoot& r) {
         struct stat st;
         ASSERT_EQ(::lstat(r.Host("/tmp/update.message").c_str(), &st), 0);
         ASSERT_TRUE(S_ISREG(st.st_mode));
         EXPECT_NE(r.Read("/tmp/update.message").find("extramsg=\"System volume is insufficient"),
                   std::string::npos);
       }},
      {"installed build needs an intermediate release", 20, 'A', "orgVXMVersion=",
       [](const TestRoot& r) {
         updt_test::SetKey(r, "/etc.defaults/VERSION", "buildnumber", "7000");
       }},
      {"damaged VERSION", 9, 'A', "fail to analyze, error = 9",
       [](const TestRoot& r) { r.Write(InPatch("VERSION"), "majorversion=\"7\"\n\xff\xfe\n"); }},
      {"FIS directory unreadable", 18, 'P', "fail to get partition info",
       [](const TestRoot& r) { r.Remove("/dev/mtd5"); }},
      {"kernel larger than the flash", 19, 'P', "fail to initialize patch info",
       [](const TestRoot& r) { r.Write(InPatch("zImage"), std::string(0x200000, 'K')); }},
      // What a run that lost power in the middle of a resize leaves.
      {"kernel entry grown over the ramdisk", 19, 'P', "overlap in the FIS directory",
       [](const TestRoot& r) {
         auto records = updt_test::FlashRecords();
         records[1].size += 0x20000;
         vxm::test::MakeFlash(r, "/dev/mtd5", 0x10000, 0x10000, vxm::test::FisDirectory(records));
       }},
      {"flash backup copy failing", 15, 'P', "fail to backup old patch info",
       [](const TestRoot& r) { r.StubTool("/bin/dd", 1); }},
      {"flash writes failing", 20, 'P', "fail to patch new binaries!!",
       [](const TestRoot& r) { vxm::test::SetFlashKey(r, "/dev/mtd1", "fail_write_after", "1"); }},
      {"mv moving the archive and failing", 26, 'C', "Fail to move/extract hda1 and packages!!",
       [](const TestRoot& r) {
         r.StubTool("/bin/mv", {"", 0, "mv \"$@\"; exit 1"});
       }},
      {"no checksum for the moved archive", 26, 'C', "Failed to write checksum of",
       [](const TestRoot& r) { vxm::test::StubCksum(r, 1); }},
      {"migration backup on a dual-head machine", 61, 'C', "Failed to backup image",
       [](const TestRoot& r) {
         updt_test::SetKey(r, "/etc.defaults/vorninfo.conf", "support_dual_head", "yes");
         r.Remove(InPatch("checksum.vorn"));
       }},
      {"boot files not installed", 16, 'P', "failed to install images",
       [](const TestRoot& r) {
         r.StubTool("/bin/cp", {"", 0, "case \"$2\" in */upd@te/*) exit 1;; esac; exec cp \"$@\""});
       },
       BootLayout::kBootPartition},
      {"boot files never verified", 21, 'P', "failed to verify images, retry 4",
       [](const TestRoot& r) {
         r.StubTool(
             VLIBC_CKSUM_TOOL,
             {"", 0, "case \"$3\" in */zImage) echo \"1 1 $3\";; *) exec cksum \"$3\";; esac"});
       },
       BootLayout::kBootPartition},
      // The first run had moved the archive (nothing names it yet) and
      // written the boot device when it was killed.
      {"killed once the archive moved, then no checksum for it",
       26,
       'C',
       "Failed to write checksum of",
       [](const TestRoot& r) {
         r.StubTool(VLIBC_CKSUM_TOOL,
                    {"", 0, "case \"$3\" in VornUpgrade*) exit 1;; *) exec cksum \"$3\";; esac"});
       },
       BootLayout::kBootPartition,
       {"-v", "/volume1"},
       "/volume1/upd@te/updater",
       false,
       "/hda1.tgz"},
      {"killed once the archive moved, then no checksum for it",
       26,
       'C',
       "Failed to write checksum of",
       [](const TestRoot& r) { vxm::test::StubCksum(r, 1); },
       BootLayout::kRawFlash,
       {"-v", "/volume1"},
       "/volume1/upd@te/updater",
       false,
       "/hda1.tgz"},
      {"killed once the archive moved, then the flash writes failing",
       20,
       'P',
       "fail to patch new binaries!!",
       failFlashWrites,
       BootLayout::kRawFlash,
       {"-v", "/volume1"},
       "/volume1/upd@te/updater",
       false,
       "/hda1.tgz"},
      {"kernel grown over the ramdisk, killed once the archive moved, then the flash writes "
       "failing",
       20,
       'P',
       "fail to patch new binaries!!",
       failFlashWrites,
       BootLayout::kRawFlash,
       {"-v", "/volume1"},
       "/volume1/upd@te/updater",
       false,
       "/hda1.tgz",
       0x40123},
      // A damaged plan may guard the only copies: nothing is planned.
      {"kernel entry grown over the ramdisk, a damaged plan", 15, 'P',
       "damaged backup record [/volume1/upd@te/b@ckup/flash.plan]",
       [](const TestRoot& r) {
         auto records = updt_test::FlashRecords();
         records[1].size += 0x20000;
         vxm::test::MakeFlash(r, "/dev/mtd5", 0x10000, 0x10000, vxm::test::FisDirectory(records));
         r.Write(InPatch("b@ckup/flash.plan"), "vxm flash plan 1\nerasesize 10000\nsum 0\n");
       }},
      // Records are read, written and removed only in a real folder.
      backupFileRow(BootLayout::kRawFlash),
      backupFileRow(BootLayout::kBootPartition),
      // Everything is staged and written when the way back fails.
      {"start folder removed under the run",
       2,
       'R',
       kSuccess,
       [](const TestRoot& r) {
         r.Mkdir("/root/start");
         r.StubTool(InPatch("updater_manutil"), {"", 0, "rmdir '" + r.Host("/root/start") + "'"});
       },
       BootLayout::kRawFlash,
       {"-v", "/volume1"},
       "/volume1/upd@te/updater",
       true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FullMachine m(row.layout, row.kernel);
    const updt_test::MachineState first = m.State();
    if (row.killedAfter) {
      m.KillAtStagingCall(0, true, row.killedAfter);
      ASSERT_EQ(m.Run(row.args).rc, 128 + SIGKILL);
      m.AwaitRunLock();
      m.KillAtStagingCall(0, false);
    }
    if (row.setup) row.setup(m.root());
    const updt_test::MachineState before = row.killedAfter ? first : m.State();

    vxm::test::UpdaterRun run;
    if (row.startInDoomedFolder) {
      run = vxm::test::RunCommand(
          {"/bin/bash", "-c", "cd \"$1\" && exec -a \"$2\" \"$3\" -v /volume1", "sh",
           m.root().Host("/root/start"), row.argv0, VXM_UPDATER_BIN},
          {"VXM_ROOT=" + m.root().path(), "VXM_CLOCK_SCALE=0"});
    } else {
      run = m.Run(row.args, row.argv0);
    }
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.rc, row.rc) << run.err;
    EXPECT_EQ(m.Record(), std::string(1, row.stage) + ":-" + std::to_string(row.rc) + ":");
    EXPECT_TRUE(HasLine(m.root(), row.line));
    EXPECT_NE(m.Log().find("\tFailed to accomplish the update! (errno = " + std::to_string(row.rc) +
                           ")\n"),
              std::string::npos);

    if (row.check) row.check(m.root());

    const updt_test::MachineState after = m.State();
    if (row.rc == 2) {
      // Not rolled back: the next boot installs what was staged.
      EXPECT_NE(after.boot, before.boot);
      EXPECT_EQ(VLIBCCksumCheckDir("/volume1"), 0);
      continue;
    }
    EXPECT_EQ(updt_test::Differences(before.boot, after.boot), "");
    EXPECT_EQ(updt_test::Differences(before.volume, after.volume), "");
    EXPECT_EQ(updt_test::Differences(before.patch, after.patch), "");
  }
}

// A finished update run again before the reboot (the patch unpacked once
// more), failing at staging: the boot partition must end with the files
// from before the first run.
TEST(FailureMatrix, FinishedUpdateRunAgainFailsAtStagingWithTheOldBootFiles) {
  FullMachine m(BootLayout::kBootPartition);
  const updt_test::MachineState first = m.State();
  ASSERT_EQ(m.Run({"-v", "/volume1"}).rc, 0) << ::testing::PrintToString(m.root().SyslogLines());
  ASSERT_EQ(m.Incomplete(), "");
  updt_test::WriteSystemArchive(m.root(), kPatchDir, "system archive\n");
  m.root().StubTool(VLIBC_CKSUM_TOOL,
                    {"", 0, "case \"$3\" in VornUpgrade*) exit 1;; *) exec cksum \"$3\";; esac"});
  EXPECT_EQ(m.Run({"-v", "/volume1"}).rc, 26);
  EXPECT_EQ(m.Record(), "C:-26:");
  EXPECT_EQ(updt_test::Differences(first.boot, m.State().boot), "");
}

// A first run stopped after it recorded its backups (killed while it
// installed the boot files, or the power lost while it wrote the kernel),
// its record then damaged, and the same update run again with staging
// failing: the rerun stops before it changes anything, and the copies it
// found still hold the boot device from before the first run.
TEST(FailureMatrix, DamagedRecordAfterAnInterruptionKeepsTheCopies) {
  struct Stop {
    const char* name;
    BootLayout layout;
    const char* record;
    const char* copies;  // the folder of the copies that the record guards
    std::function<void(const FullMachine&)> firstRun;
  };
  const Stop stops[] = {
      {"killed once the new kernel is on the boot partition", BootLayout::kBootPartition,
       "boot_files.saved", "/volume1/vornb@ckup",
       [](const FullMachine& m) {
         m.KillAtCall('P', 0, true, "upd@te/zImage");
         ASSERT_EQ(m.Run({"-v", "/volume1"}).rc, 128 + SIGKILL);
         m.AwaitRunLock();
         m.KillAtCall('P', 0, false);
       }},
      // Set size, unlock and three erases: the kernel's partition is blank.
      {"power lost with the kernel erased", BootLayout::kRawFlash, "flash.plan",
       "/volume1/upd@te/b@ckup",
       [](const FullMachine& m) {
         m.root().Write("/.emu/power", "cut_after=5\n");
         ASSERT_EQ(m.Run({"-v", "/volume1"}).rc, 128 + SIGKILL);
         m.root().Remove("/.emu/power");
       }},
  };
  struct Damage {
    const char* name;
    std::function<void(const TestRoot&, const std::string& record)> apply;
  };
  const Damage damages[] = {
      {"cut in half",
       [](const TestRoot& r, const std::string& p) {
         r.Write(p, r.Read(p).substr(0, r.Read(p).size() / 2));
       }},
      {"a byte changed",
       [](const TestRoot& r, const std::string& p) {
         std::string text = r.Read(p);
         text[text.size() / 3] ^= 0x20;
         r.Write(p, text);
       }},
      {"emptied", [](const TestRoot& r, const std::string& p) { r.Write(p, ""); }},
      // Whole, but not where the updater puts its records.
      {"a link to it in its place",
       [](const TestRoot& r, const std::string& p) {
         r.Write("/root/record", r.Read(p));
         r.Remove(p);
         ASSERT_EQ(::symlink(r.Host("/root/record").c_str(), r.Host(p).c_str()), 0);
       }},
  };
  for (const Stop& stop : stops) {
    for (const Damage& damage : damages) {
      SCOPED_TRACE(std::string(stop.name) + ", the record " + damage.name);
      FullMachine m(stop.layout);
      const TestRoot& r = m.root();
      const updt_test::MachineState first = m.State();
      stop.firstRun(m);
      const std::string record = InPatch(std::string("b@ckup/") + stop.record);
      ASSERT_TRUE(r.Exists(record));
      damage.apply(r, record);
      r.StubTool(VLIBC_CKSUM_TOOL,
                 {"", 0, "case \"$3\" in VornUpgrade*) exit 1;; *) exec cksum \"$3\";; esac"});
      const updt_test::MachineState before = m.State();
      const updt_test::Tree copies = updt_test::ReadTree(r.Host(stop.copies));

      EXPECT_EQ(m.Run({"-v", "/volume1"}).rc, 15);
      EXPECT_EQ(m.Record(), "P:-15:");
      const std::string line = "damaged backup record [" + record + "]";
      EXPECT_TRUE(HasLine(r, line));
      EXPECT_NE(m.Log().find("\t" + line + "\n"), std::string::npos);
      EXPECT_NE(m.Log().find("\tFailed to accomplish the update! (errno = 15)\n"),
                std::string::npos);
      const updt_test::MachineState after = m.State();
      EXPECT_EQ(updt_test::Differences(before.boot, after.boot), "");
      EXPECT_EQ(updt_test::Differences(before.volume, after.volume), "");
      EXPECT_EQ(updt_test::Differences(before.patch, after.patch), "");
      EXPECT_EQ(updt_test::Differences(copies, updt_test::ReadTree(r.Host(stop.copies))), "");
      // What a repair by hand puts back.
      if (stop.layout == BootLayout::kBootPartition) {
        for (const char* file : {"zImage", "rd.gz", "vendor", "checksum.vorn"})
          EXPECT_EQ(copies.at(file), first.boot.at(file)) << file;
      } else {
        for (int i = 0; i < 6; ++i) {
          const std::string part = vxm::test::kTemplateParts[i];
          EXPECT_TRUE(copies.at("mtd_" + part) == first.boot.at("mtd" + std::to_string(i))) << part;
        }
      }
    }
  }
}

// The fixture's machine, untouched, takes the update: the matrix's faults
// are the rows' own.
TEST(FailureMatrix, TheMachineUpdatesWithoutAFault) {
  for (BootLayout layout : {BootLayout::kRawFlash, BootLayout::kBootPartition}) {
    FullMachine m(layout);
    vxm::test::UpdaterRun run = m.Run({"-v", "/volume1"});
    EXPECT_EQ(run.rc, 0) << ::testing::PrintToString(m.root().SyslogLines());
    EXPECT_EQ(m.Record(), "R:0:");
    EXPECT_TRUE(m.root().Exists("/volume1/VornUpgrade.tar.gz"));
    EXPECT_EQ(VLIBCCksumCheckDir("/volume1"), 0);
    if (layout == BootLayout::kRawFlash) {
      EXPECT_EQ(m.root().Read("/dev/mtd1").substr(0, m.Kernel().size()), m.Kernel());
    } else {
      EXPECT_EQ(m.root().Read("/.emu/fs/dev/vornboot2/zImage"), m.Kernel());
    }
  }
}

// A failed staging whose rollback finds the boot partition refusing its
// mount: the mount is tried as often as a verification, and when every try
// is refused both logs say that the patch's boot files stayed, over the
// old system.
TEST(FailureMatrix, StagingFailsAndTheRollbackFindsTheBootPartitionRefusingItsMount) {
  const std::string notRestored = updt_test::kBootFilesNotRestored;
  struct Case {
    const char* name;
    int refusals;
    bool restored;
  };
  const Case cases[] = {
      {"refused once", 1, true},
      {"refused four times", 4, true},
      {"refused at every try", 5, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FullMachine m(BootLayout::kBootPartition);
    const updt_test::MachineState before = m.State();
    vxm::test::RefuseMountsOnCue(m.root(), "/dev/vornboot2", "/tmp/bootmnt");
    m.root().StubTool(
        "/bin/mv", {"", 0, "mv \"$@\"; " + vxm::test::ArmMountRefusals(c.refusals) + "; exit 1"});
    vxm::test::UpdaterRun run = m.Run({"-v", "/volume1"});
    EXPECT_EQ(run.rc, 26) << run.err;
    EXPECT_EQ(m.Record(), "C:-26:");
    EXPECT_EQ(HasLine(m.root(), "fail to unlock boot partition"), !c.restored);
    EXPECT_EQ(HasLine(m.root(), notRestored), !c.restored);
    EXPECT_EQ(m.Log().find("\t" + notRestored + "\n") != std::string::npos, !c.restored);
    EXPECT_NE(m.Log().find("\tFailed to accomplish the update! (errno = 26)\n"), std::string::npos);

    const updt_test::MachineState after = m.State();
    EXPECT_EQ(updt_test::Differences(before.volume, after.volume), "");
    EXPECT_EQ(updt_test::Differences(before.patch, after.patch), "");
    if (c.restored) {
      EXPECT_EQ(updt_test::Differences(before.boot, after.boot), "");
    } else {
      EXPECT_EQ(m.root().Read("/.emu/fs/dev/vornboot2/zImage"), m.Kernel());
      EXPECT_EQ(m.root().Read("/volume1/vornb@ckup/zImage"), "old");
    }
  }
}

}  // namespace

namespace {

using vxm::test::Planted;

struct NoFileRow {
  BootLayout layout;
  const char* name;  // the patch entry whose place the FIFO or folder takes
  int rc;            // 0: the run completes, as without the entry
  char stage;
  const char* line;  // in syslog
  bool dualHead = false;
  bool noflash = false;  // the patch skips the boot device
  Planted planted = Planted::kFifo;
};

// The same row with a folder in place of the entry.
NoFileRow Folder(NoFileRow row) {
  row.planted = Planted::kFolder;
  return row;
}

constexpr const char* kNotAFile = "is not a regular file";
// The recovery copy's line for the list of the first file it copies.
constexpr const char* kNoList = "), Error[2]";
constexpr const char* kNeither = "is neither a regular file nor a folder";

// Every entry of the patch that the run reads, or hands to a tool, with a
// FIFO (or, where only a file may stand, a folder) in its place: the run
// ends within its bound, refused before the boot device is touched with the
// code of the step that reads the entry, and leaves the machine as it was;
// with the entry back the same update completes.
void NoFileInPlaceOfEachPatchEntry(const std::vector<NoFileRow>& rows) {
  for (const NoFileRow& row : rows) {
    SCOPED_TRACE(std::string(row.layout == BootLayout::kRawFlash ? "raw flash" : "boot partition") +
                 (row.dualHead ? ", dual head" : "") + (row.noflash ? ", noflashupdate" : "") +
                 (row.planted == Planted::kFifo ? ": a FIFO for " : ": a folder for ") + row.name);
    FullMachine m(row.layout);
    if (row.dualHead)
      updt_test::SetKey(m.root(), "/etc.defaults/vorninfo.conf", "support_dual_head", "yes");
    if (row.noflash) {
      m.root().Write(InPatch("noflashupdate"), "");
      vxm::test::WriteChecksumList(
          m.root(), kPatchDir,
          m.layout() == BootLayout::kRawFlash
              ? std::vector<std::string>{"VERSION", "zImage", "noflashupdate"}
              : std::vector<std::string>{"VERSION", "zImage", "rd.bin", "vendor", "noflashupdate"});
    }
    const updt_test::MachineState before = m.State();
    vxm::test::PlantedEntry planted(m.root(), InPatch(row.name), row.planted);
    ASSERT_TRUE(planted.planted());
    const vxm::test::UpdaterRun run = m.Run({"-v", "/volume1"}, updt_test::kFifoRunLimit);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.rc, row.rc) << ::testing::PrintToString(m.root().SyslogLines());
    EXPECT_TRUE(HasLine(m.root(), row.line));
    planted.PutBack();
    m.AwaitRunLock();
    const updt_test::MachineState after = m.State();
    if (row.rc == 0) {
      EXPECT_EQ(m.Record(), "R:0:");
      EXPECT_EQ(updt_test::Differences(before.patch, after.patch),
                "-hda1.tgz\n-indexdb.txz\n-packages\n-packages/a.spk\n");
      continue;
    }
    EXPECT_EQ(m.Record(), std::string(1, row.stage) + ":-" + std::to_string(row.rc) + ":");
    // A refused entry is named in the update log too, not only its code.
    if (std::string_view(row.line) == kNotAFile || std::string_view(row.line) == kNeither) {
      EXPECT_NE(m.Log().find(InPatch(row.name) + " " + row.line + "\n"), std::string::npos);
    }
    EXPECT_NE(m.Log().find("\tFailed to accomplish the update! (errno = " + std::to_string(row.rc) +
                           ")\n"),
              std::string::npos);
    EXPECT_EQ(updt_test::Differences(before.boot, after.boot), "");
    EXPECT_EQ(updt_test::Differences(before.volume, after.volume), "");
    EXPECT_EQ(updt_test::Differences(before.patch, after.patch), "");
    if (row.noflash) m.root().Remove(InPatch("noflashupdate"));
    const vxm::test::UpdaterRun again = m.Run({"-v", "/volume1"});
    EXPECT_EQ(again.rc, 0) << ::testing::PrintToString(m.root().SyslogLines());
    EXPECT_EQ(m.Incomplete(), "");
  }
}

// Entries of the staging, the same on every layout.
std::vector<NoFileRow> StagingRows(BootLayout layout) {
  return {
      {layout, "VERSION", 7, 'A', "fail to analyze, error = 7"},
      {layout, "uboot_do_upd.sh", 19, 'P', kNotAFile},
      {layout, "hda1.tgz", 26, 'C', kNotAFile},
      {layout, "packages", 26, 'C', kNeither},
      {layout, "indexdb.txz", 26, 'C', kNotAFile},
      {layout, "vornhdpack_img.txz", 26, 'C', kNotAFile},
      {layout, "sas_fw_upgrade_tool", 26, 'C', kNeither},
      // Left to the staging itself.
      {layout, "hda1.tgz", 26, 'C', kNotAFile, false, true},
      {layout, "checksum.vorn", 61, 'C', kNoList, true, true},
      Folder({layout, "VERSION", 7, 'A', "fail to analyze, error = 7"}),
      Folder({layout, "uboot_do_upd.sh", 19, 'P', kNotAFile}),
      Folder({layout, "hda1.tgz", 26, 'C', kNotAFile}),
      Folder({layout, "indexdb.txz", 26, 'C', kNotAFile}),
      Folder({layout, "hda1.tgz", 26, 'C', kNotAFile, false, true}),
  };
}

}  // namespace

TEST(FailureMatrix, AFifoInPlaceOfAPatchEntryOnRawFlash) {
  std::vector<NoFileRow> rows = StagingRows(BootLayout::kRawFlash);
  rows.insert(rows.end(), {
                              // An image that is no file is one the patch does not carry.
                              {BootLayout::kRawFlash, "zImage", 0, 'R',
                               "file [zImage] not included in the patch package"},
                              Folder({BootLayout::kRawFlash, "zImage", 0, 'R',
                                      "file [zImage] not included in the patch package"}),
                              // Only the recovery copy reads the list: it fails as
                              // without one, which ends the run on a dual-head
                              // machine alone.
                              {BootLayout::kRawFlash, "checksum.vorn", 0, 'R', kNoList},
                              {BootLayout::kRawFlash, "checksum.vorn", 61, 'C', kNotAFile, true},
                          });
  NoFileInPlaceOfEachPatchEntry(rows);
}

TEST(FailureMatrix, AFifoInPlaceOfAPatchEntryOnTheBootPartition) {
  std::vector<NoFileRow> rows = StagingRows(BootLayout::kBootPartition);
  rows.insert(rows.end(), {
                              {BootLayout::kBootPartition, "checksum.vorn", 16, 'P', kNotAFile},
                              {BootLayout::kBootPartition, "zImage", 19, 'P', kNotAFile},
                              {BootLayout::kBootPartition, "rd.bin", 19, 'P', kNotAFile},
                              {BootLayout::kBootPartition, "vendor", 19, 'P', kNotAFile},
                              Folder({BootLayout::kBootPartition, "zImage", 19, 'P', kNotAFile}),
                              Folder({BootLayout::kBootPartition, "rd.bin", 19, 'P', kNotAFile}),
                              Folder({BootLayout::kBootPartition, "vendor", 19, 'P', kNotAFile}),
                          });
  NoFileInPlaceOfEachPatchEntry(rows);
}
