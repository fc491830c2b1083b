// The boot-device phase on an emulated machine: boot partitions under the
// boot lock, the eMMC boot partition, and the raw flash.
#include "updater/boot_device.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "boot/mtd.h"
#include "boot/patch_info.h"
#include "platform/sys.h"
#include "support/cksum.h"
#include "support/flash.h"
#include "support/root.h"
#include "updater/boot/flash_update.h"
#include "updater/full_machine.h"
#include "updater/machine.h"
#include "updater/outcome.h"
#include "updater/run.h"
#include "updater/updater_globals.h"
#include "vlibc/conf.h"

namespace {

using updt_test::kPatchDir;
using vxm::test::Contains;
using vxm::test::TestRoot;

constexpr const char* kOld[3] = {"old kernel", "old ramdisk image", "old vendor"};
constexpr const char* kBootNames[3] = {"zImage", "rd.gz", "vendor"};

// Every record written to the progress file, in order: the file is a FIFO
// drained by a thread while the phase runs.
class ProgressRecorder {
 public:
  explicit ProgressRecorder(const TestRoot& root) {
    std::string path = root.Host("/tmp/update.progress");
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    ::unlink(path.c_str());
    if (::mkfifo(path.c_str(), 0644) != 0) ADD_FAILURE() << "mkfifo " << path;
    fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    thread_ = std::thread([this] {
      while (!stop_) Drain(20);
      Drain(0);
    });
  }
  ~ProgressRecorder() { Stop(); }

  std::vector<std::string> Records() {
    Stop();
    std::vector<std::string> out;
    static const std::regex record("([A-Z]):(-?[0-9]+): {6}");
    for (std::sregex_iterator it(text_.begin(), text_.end(), record), end; it != end; ++it)
      out.push_back((*it)[1].str() + ":" + (*it)[2].str());
    return out;
  }

 private:
  void Drain(int timeoutMs) {
    pollfd p{fd_, POLLIN, 0};
    if (timeoutMs && ::poll(&p, 1, timeoutMs) <= 0) return;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fd_, buf, sizeof buf)) > 0) text_.append(buf, static_cast<size_t>(n));
  }
  void Stop() {
    if (thread_.joinable()) {
      stop_ = true;
      thread_.join();
    }
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  int fd_ = -1;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::string text_;
};

int gSleeps = 0;
void CountSleep(unsigned seconds) {
  EXPECT_EQ(seconds, 5u);
  ++gSleeps;
}

enum class Layout { kBootPartition, kEmmc, kRawFlash };

// A machine of one layout with a patch that carries new boot files.
class Machine {
 public:
  explicit Machine(Layout layout, bool group = false) : layout_(layout) {
    updt_test::MakeMachine(root_, {true, layout == Layout::kEmmc, false});
    for (const char* tool : {"/bin/mkdir", "/bin/dd"}) root_.LinkTool(tool);
    root_.StubTool("/bin/sync");
    root_.StubTool("/usr/vorn/sbin/vorn_system_dump");
    StubCksum();
    std::strcpy(gszVolumePath, "/volume1");
    std::strcpy(gszPatchDir, kPatchDir);
    gblGroupUpdate = group;
    gblEmmcBoot = layout == Layout::kEmmc;
    gblNetworkInstall = 0;
    gullProgressDone = gullProgressTotal = gullProgressBase = 0;
    gSleeps = 0;
    UPDTSetBootSleep(CountSleep);

    if (layout != Layout::kRawFlash) {
      for (const char* f : {"zImage", "rd.bin", "vendor"})
        root_.Write(std::string(kPatchDir) + "/" + f, std::string("new ") + f);
      vxm::test::WriteChecksumList(root_, kPatchDir, {"zImage", "rd.bin", "vendor"});
      for (int i = 0; i < 3; ++i) root_.Write(Content() + "/" + kBootNames[i], kOld[i]);
      root_.Write(Content() + "/checksum.vorn", "old list\n");
    }
    if (layout == Layout::kBootPartition) root_.Write(BootDevice(), "fstype=ext2\n");
    if (layout == Layout::kEmmc) {
      root_.Write(BootDevice(), "");
      root_.Mkdir("/tmp/bootmnt");
      StubMountTools();
    }
    if (layout != Layout::kBootPartition) {
      records_ = vxm::test::TemplateRecords(0x10000, {2, 8, 8, 1, 1, 1},
                                            {0x18000, 0x50000, 0x40000, 0x100, 0x1000, 0x600});
      vxm::test::MakeTemplateFlash(root_, 0x10000, records_);
    }
    run_.usbBoot = layout == Layout::kBootPartition;
  }
  ~Machine() {
    UPDTSetBootSleep(nullptr);
    ::chdir(saved_.c_str());
  }

  const TestRoot& root() const { return root_; }
  UPDTRun& run() { return run_; }
  const std::vector<vxm::test::FisRecord>& records() const { return records_; }

  std::string BootDevice() const {
    return layout_ == Layout::kEmmc ? "/dev/sda4" : "/dev/vornboot2";
  }
  // Where the boot partition's files are while it is not mounted.
  std::string Content() const { return "/.emu/fs" + BootDevice(); }
  std::vector<std::string> BootFiles() const {
    std::vector<std::string> out;
    for (const char* n : kBootNames) out.push_back(root_.Read(Content() + "/" + n));
    return out;
  }
  // The next n verifications find the kernel changed.
  void FailVerifications(int n) const { root_.Write("/.emu/cksum_fail", std::to_string(n)); }

  UPDTPhaseEnd Phase() { return UPDTBootDeviceUpdate(run_); }

 private:
  void StubCksum() const {
    TestRoot::Stub stub;
    std::string counter = root_.Host("/.emu/cksum_fail");
    stub.script =
        "[ \"$1\" = -o ] && [ \"$2\" = 3 ] || exit 2\n"
        "shift 2\n"
        "for f; do\n"
        "n=$(cat '" +
        counter +
        "' 2>/dev/null || echo 0)\n"
        "case \"$f\" in */zImage) if [ \"$n\" -gt 0 ]; then echo $((n - 1)) > '" +
        counter +
        "'; echo \"1 1 $f\"; continue; fi;; esac\n"
        "cksum \"$f\" || exit 1\n"
        "done";
    root_.StubTool("/usr/bin/cksum", stub);
  }
  // mount and umount move the device's content over the mount point and
  // back, as the emulation does for the program's own mounts.
  void StubMountTools() const {
    std::string h = root_.path();
    TestRoot::Stub mount;
    mount.script = "mkdir -p '" + h + "/.emu/covered/tmp' && mv \"$2\" '" + h +
                   "/.emu/covered/tmp/bootmnt' && mv '" + h +
                   "/.emu/fs/dev/sda4' \"$2\" && "
                   "echo '/dev/sda4 /tmp/bootmnt ext4 rw 0 0' >> '" +
                   h + "/proc/mounts'";
    root_.StubTool("/bin/mount", mount);
    TestRoot::Stub umount;
    umount.script = "p=\"$2\"; grep -q ' /tmp/bootmnt ' '" + h +
                    "/proc/mounts' || exit 32\n"
                    "mv \"$p\" '" +
                    h + "/.emu/fs/dev/sda4' && mv '" + h +
                    "/.emu/covered/tmp/bootmnt' \"$p\" && grep -v ' /tmp/bootmnt ' '" + h +
                    "/proc/mounts' > '" + h + "/.emu/m' ; cat '" + h + "/.emu/m' > '" + h +
                    "/proc/mounts'";
    root_.StubTool("/bin/umount", umount);
  }

  Layout layout_;
  std::string saved_ = std::filesystem::current_path();
  TestRoot root_;
  UPDTRun run_;
  std::vector<vxm::test::FisRecord> records_;
};

std::vector<std::string> NewBootFiles() { return {"new zImage", "new rd.bin", "new vendor"}; }
std::vector<std::string> OldBootFiles() { return {kOld[0], kOld[1], kOld[2]}; }

TEST(BootDevice, BootPartitionVerificationRetries) {
  struct Case {
    const char* name;
    int failures;
    bool group;
    UPDTPhaseEnd end;
    int code;
    int retries;
    bool restored;
    bool smallUpdate = false;
    int sleeps = -1;  // -1: one per failure and one more
  };
  const Case cases[] = {
      {"four failures, then good", 4, false, UPDTPhaseEnd::kGoOn, 0, 4, false},
      {"five failures", 5, false, UPDTPhaseEnd::kRollback, 21, 5, true, false, 5},
      {"group update", 1, true, UPDTPhaseEnd::kTail, 21, 1, false, false, 1},
      {"small update: never verified", 5, false, UPDTPhaseEnd::kGoOn, 0, 0, false, true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m(Layout::kBootPartition, c.group);
    m.FailVerifications(c.failures);
    m.run().smallUpdate = c.smallUpdate;
    EXPECT_EQ(m.Phase(), c.end);
    EXPECT_EQ(m.run().code, c.code);
    auto log = m.root().SyslogLines();
    for (int j = 0; j < 5; ++j)
      EXPECT_EQ(Contains(log, "failed to verify images, retry " + std::to_string(j)), j < c.retries)
          << j;
    EXPECT_EQ(gSleeps, c.sleeps < 0 ? c.failures + 1 : c.sleeps);
    // Released: the content is back in its folder and the lock is free.
    EXPECT_FALSE(Contains({m.root().Read("/proc/mounts")}, "/tmp/bootmnt"));
    EXPECT_EQ(m.BootFiles(), c.restored ? OldBootFiles() : NewBootFiles());
    EXPECT_EQ(Contains(log, "Restoring [zImage]"), c.restored);
    EXPECT_EQ(m.root().Exists("/volume1/vornb@ckup/zImage"), !c.group);
  }
}

TEST(BootDevice, ProgressOfTheThreeLayouts) {
  struct Case {
    const char* name;
    Layout layout;
    std::vector<std::string> records;
  };
  const std::vector<std::string> backup = {"P:30", "P:35", "P:40", "P:45", "P:50", "P:55"};
  auto join = [](std::vector<std::string> a, const std::vector<std::string>& b,
                 std::vector<std::string> c) {
    a.insert(a.end(), b.begin(), b.end());
    a.insert(a.end(), c.begin(), c.end());
    return a;
  };
  const Case cases[] = {
      {"boot partition",
       Layout::kBootPartition,
       {"A:10", "P:0", "P:10", "P:30", "P:40", "P:60", "P:70", "P:80", "P:100"}},
      {"raw flash", Layout::kRawFlash,
       join({"A:10", "P:0", "P:10", "P:20"}, backup, {"P:60", "P:100"})},
      {"eMMC", Layout::kEmmc,
       join({"A:10", "P:0", "P:10", "P:20", "P:30", "P:40", "P:50", "P:60", "P:70"}, backup,
            {"P:80", "P:100"})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m(c.layout);
    ProgressRecorder progress(m.root());
    EXPECT_EQ(m.Phase(), UPDTPhaseEnd::kGoOn);
    EXPECT_EQ(m.run().code, 0);
    std::vector<std::string> records = progress.Records();
    if (c.layout == Layout::kEmmc) {
      // The eMMC machine writes its kernel and ramdisk to the flash as well:
      // the write's own records ('P' from 60) come between 80 and the end.
      ASSERT_GT(records.size(), c.records.size());
      for (size_t i = c.records.size() - 1; i + 1 < records.size(); ++i)
        EXPECT_EQ(records[i].rfind("P:", 0), 0u) << records[i];
      records.erase(records.begin() + static_cast<long>(c.records.size()) - 1, records.end() - 1);
    }
    EXPECT_EQ(records, c.records);
    if (c.layout != Layout::kRawFlash) {
      EXPECT_EQ(m.BootFiles(), NewBootFiles());
    }
    EXPECT_TRUE(Contains(m.root().SyslogLines(), "==== Finish flash update ===="));
  }
}

TEST(BootDevice, EmmcSmallUpdateKeepsTheListAndIsNotVerified) {
  Machine m(Layout::kEmmc);
  m.run().smallUpdate = true;
  EXPECT_EQ(m.Phase(), UPDTPhaseEnd::kGoOn);
  EXPECT_EQ(m.run().code, 0);
  EXPECT_EQ(m.BootFiles(), NewBootFiles());
  EXPECT_EQ(m.root().Read(m.Content() + "/checksum.vorn"), "old list\n");
  EXPECT_FALSE(Contains(m.root().SyslogLines(), "failed to verify images"));
}

TEST(BootDevice, EmmcPartitionThatCannotBeMountedStopsThePhase) {
  for (const char* tool : {"/bin/mkdir", "/bin/mount"}) {
    SCOPED_TRACE(tool);
    Machine m(Layout::kEmmc);
    m.root().Remove(tool);  // a link to the host's tool: never write through it
    m.root().StubTool(tool, 1);
    EXPECT_EQ(m.Phase(), UPDTPhaseEnd::kTail);
    EXPECT_EQ(m.run().code, 21);
    EXPECT_EQ(m.run().stage, 'P');
    EXPECT_FALSE(m.root().Exists("/tmp/bootmnt/zImage"));
    EXPECT_EQ(m.BootFiles(), OldBootFiles());
  }
}

TEST(BootDevice, EmmcInstallOrVerifyFailure) {
  struct Case {
    const char* name;
    bool verifyFails;  // else the install stops at the vendor file
    bool group;
    int code;
    std::vector<std::string> files;
    bool restoreFails = false;  // the copy of rd.gz does not go back
  };
  const Case cases[] = {
      {"install", false, false, 16, OldBootFiles()},
      {"verify", true, false, 21, OldBootFiles()},
      {"group install", false, true, 16, {"new zImage", "new rd.bin", kOld[2]}},
      {"group verify", true, true, 21, NewBootFiles()},
      {"install, its restore failing", false, false, 16, {kOld[0], "new rd.bin", kOld[2]}, true},
      {"verify, its restore failing", true, false, 21, {kOld[0], "new rd.bin", kOld[2]}, true},
  };
  const std::string notRestored = updt_test::kBootFilesNotRestored;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m(Layout::kEmmc, c.group);
    if (c.verifyFails)
      m.FailVerifications(1);
    else
      vxm::test::WriteChecksumList(m.root(), kPatchDir, {"zImage", "rd.bin"});
    if (c.restoreFails)
      m.root().StubTool("/bin/cp", {"", 0,
                                    "case \"$2\" in */vornb@ckup/rd.gz) exit 1;; esac; "
                                    "exec cp \"$@\""});
    EXPECT_EQ(m.Phase(), UPDTPhaseEnd::kTail);
    EXPECT_EQ(m.run().code, c.code);
    EXPECT_EQ(m.run().stage, 'P');
    EXPECT_FALSE(Contains({m.root().Read("/proc/mounts")}, "/tmp/bootmnt"));
    EXPECT_EQ(m.BootFiles(), c.files);
    EXPECT_EQ(m.root().Exists("/volume1/vornb@ckup/zImage"), !c.group);
    EXPECT_FALSE(m.run().fisRead);
    // Said in both logs; the record stays for the rerun.
    EXPECT_EQ(Contains(m.root().SyslogLines(), notRestored), c.restoreFails);
    EXPECT_EQ(Contains({m.root().Read("/var/log/vornupdate.log")}, notRestored), c.restoreFails);
    EXPECT_EQ(m.root().Exists(std::string(kPatchDir) + "/b@ckup/boot_files.saved"), !c.group);
  }
}

TEST(BootDevice, FailedFlashWriteRestoresTheEmmcFilesOnTheirPartition) {
  Machine m(Layout::kEmmc);
  // The kernel image never reads back right.
  m.root().Write(std::string(kPatchDir) + "/zImage", std::string(0x20000, 'k'));
  vxm::test::WriteChecksumList(m.root(), kPatchDir, {"zImage", "rd.bin", "vendor"});
  vxm::test::SetFlashKey(m.root(), "/dev/mtd1", "corrupt_at", "5");
  std::vector<std::string> flash;
  for (size_t i = 0; i < 6; ++i) flash.push_back(m.root().Read(vxm::test::TemplateDevice(i)));

  UPDTPhaseEnd end = m.Phase();
  ASSERT_EQ(end, UPDTPhaseEnd::kRollback);
  EXPECT_EQ(m.run().code, 20);
  ASSERT_TRUE(m.run().fisRead);
  UPDTFinishRun(m.run(), end);

  EXPECT_EQ(m.BootFiles(), OldBootFiles());
  EXPECT_FALSE(m.root().Exists("/tmp/bootmnt/zImage"));
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(m.root().Read(vxm::test::TemplateDevice(i)), flash[i]);
}

// The flash write fails and the rollback cannot mount the eMMC partition:
// the new files stay, and the user hears it; the record stays for the rerun.
TEST(BootDevice, EmmcFilesThatCouldNotBePutBackAreReported) {
  Machine m(Layout::kEmmc);
  m.root().Write(std::string(kPatchDir) + "/zImage", std::string(0x20000, 'k'));
  vxm::test::WriteChecksumList(m.root(), kPatchDir, {"zImage", "rd.bin", "vendor"});
  vxm::test::SetFlashKey(m.root(), "/dev/mtd1", "corrupt_at", "5");
  UPDTPhaseEnd end = m.Phase();
  ASSERT_EQ(end, UPDTPhaseEnd::kRollback);
  m.root().StubTool("/bin/mount", 1);
  UPDTFinishRun(m.run(), end);

  EXPECT_EQ(m.root().Read(m.Content() + "/zImage"), std::string(0x20000, 'k'));
  EXPECT_TRUE(Contains(m.root().SyslogLines(), updt_test::kBootFilesNotRestored));
  EXPECT_TRUE(m.root().Exists(std::string(kPatchDir) + "/b@ckup/boot_files.saved"));
}

// A first run stopped after the boot device was written, then the same
// update again, which fails: its rollback brings back the boot files and
// the flash from before the first run, not what the first run wrote.
TEST(BootDevice, EmmcRerunRollsBackToBeforeTheFirstRun) {
  Machine m(Layout::kEmmc);
  std::vector<std::string> flash;
  for (size_t i = 0; i < 6; ++i) flash.push_back(m.root().Read(vxm::test::TemplateDevice(i)));
  ASSERT_EQ(m.Phase(), UPDTPhaseEnd::kGoOn);
  ASSERT_EQ(m.BootFiles(), NewBootFiles());

  UPDTRun again;
  ASSERT_EQ(UPDTBootDeviceUpdate(again), UPDTPhaseEnd::kGoOn);
  again.Fail(26, 'C');
  UPDTFinishRun(again, UPDTPhaseEnd::kRollback);

  EXPECT_EQ(m.BootFiles(), OldBootFiles());
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(m.root().Read(vxm::test::TemplateDevice(i)), flash[i]);
  EXPECT_FALSE(m.root().Exists(std::string(kPatchDir) + "/b@ckup"));
}

// An eMMC machine stopped after its boot files and flash were written, then
// another patch: its flash plan is not the recorded one, so the run stops
// with 15 before the eMMC files change, and every copy stays.
TEST(BootDevice, EmmcRerunOfAnotherPatchStopsBeforeTheBootFiles) {
  Machine m(Layout::kEmmc);
  ASSERT_EQ(m.Phase(), UPDTPhaseEnd::kGoOn);
  m.root().Write(std::string(kPatchDir) + "/zImage", "another kernel");
  vxm::test::WriteChecksumList(m.root(), kPatchDir, {"zImage", "rd.bin", "vendor"});
  const std::vector<std::string> boot = m.BootFiles();
  const updt_test::Tree saved = updt_test::ReadTree(m.root().Host("/volume1/vornb@ckup")),
                        backup =
                            updt_test::ReadTree(m.root().Host(std::string(kPatchDir) + "/b@ckup"));

  UPDTRun again;
  EXPECT_EQ(UPDTBootDeviceUpdate(again), UPDTPhaseEnd::kTail);
  EXPECT_EQ(again.code, 15);
  EXPECT_TRUE(Contains(m.root().SyslogLines(), "the recorded flash plan is not followed"));
  UPDTFinishRun(again, UPDTPhaseEnd::kTail);
  EXPECT_EQ(m.BootFiles(), boot);
  EXPECT_EQ(updt_test::ReadTree(m.root().Host("/volume1/vornb@ckup")), saved);
  EXPECT_EQ(updt_test::ReadTree(m.root().Host(std::string(kPatchDir) + "/b@ckup")), backup);
}

// A finished update run again before the reboot (the new system is only
// staged): the partition already holds the patch's files and the record of
// the backup is gone. The rerun fails at staging; its rollback must bring
// back the files from before the first run, not the patch's.
TEST(BootDevice, FinishedUpdateRunAgainRollsBackToBeforeTheFirstRun) {
  for (Layout layout : {Layout::kBootPartition, Layout::kEmmc}) {
    SCOPED_TRACE(layout == Layout::kEmmc ? "eMMC" : "boot partition");
    Machine m(layout);
    UPDTPhaseEnd end = m.Phase();
    ASSERT_EQ(end, UPDTPhaseEnd::kGoOn);
    UPDTFinishRun(m.run(), end);
    ASSERT_EQ(m.BootFiles(), NewBootFiles());
    ASSERT_FALSE(m.root().Exists(std::string(kPatchDir) + "/b@ckup"));

    UPDTRun again;
    again.usbBoot = layout == Layout::kBootPartition;
    ASSERT_EQ(UPDTBootDeviceUpdate(again), UPDTPhaseEnd::kGoOn);
    EXPECT_TRUE(Contains(m.root().SyslogLines(), "keep the backup that an earlier run took"));
    again.Fail(26, 'C');
    UPDTFinishRun(again, UPDTPhaseEnd::kRollback);

    EXPECT_EQ(m.BootFiles(), OldBootFiles());
    EXPECT_EQ(m.root().Read("/volume1/vornb@ckup/zImage"), kOld[0]);
  }
}

// A record of the boot files' backup as the build before the sum line
// wrote it, left by a run stopped after the files were replaced: the same
// update run again follows it, and its rollback brings back the files from
// before the first run.
TEST(BootDevice, RerunFollowsABootFilesRecordOfThePreviousBuild) {
  for (Layout layout : {Layout::kBootPartition, Layout::kEmmc}) {
    SCOPED_TRACE(layout == Layout::kEmmc ? "eMMC" : "boot partition");
    Machine m(layout);
    ASSERT_EQ(m.Phase(), UPDTPhaseEnd::kGoOn);
    ASSERT_EQ(m.BootFiles(), NewBootFiles());
    const std::string record = std::string(kPatchDir) + "/b@ckup/boot_files.saved";
    const std::string text = m.root().Read(record);
    const size_t sum = text.rfind("sum ");
    ASSERT_NE(sum, std::string::npos);
    m.root().Write(record, text.substr(0, sum));

    UPDTRun again;
    again.usbBoot = layout == Layout::kBootPartition;
    ASSERT_EQ(UPDTBootDeviceUpdate(again), UPDTPhaseEnd::kGoOn);
    EXPECT_TRUE(Contains(m.root().SyslogLines(), "keep the boot files that an unfinished update"));
    again.Fail(26, 'C');
    UPDTFinishRun(again, UPDTPhaseEnd::kRollback);
    EXPECT_EQ(m.BootFiles(), OldBootFiles());
    EXPECT_EQ(m.root().Read("/volume1/vornb@ckup/zImage"), kOld[0]);
  }
}

// The first run's backups recorded and the partition half put back, then a
// record damaged and the same update run again: it stops with 15 before it
// changes anything, every copy kept.
TEST(BootDevice, EmmcRerunOverADamagedRecord) {
  const auto flashOf = [](const Machine& m) {
    std::vector<std::string> flash;
    for (size_t i = 0; i < 6; ++i) flash.push_back(m.root().Read(vxm::test::TemplateDevice(i)));
    return flash;
  };
  for (const char* record : {"boot_files.saved", "flash.plan"}) {
    SCOPED_TRACE(record);
    Machine m(Layout::kEmmc);
    ASSERT_EQ(m.Phase(), UPDTPhaseEnd::kGoOn);
    m.root().Write(m.Content() + "/zImage", kOld[0]);
    const std::string path = std::string(kPatchDir) + "/b@ckup/" + record;
    const std::string text = m.root().Read(path);
    ASSERT_FALSE(text.empty());
    m.root().Write(path, text.substr(0, text.size() / 2));
    const std::vector<std::string> boot = m.BootFiles(), flash = flashOf(m);
    const updt_test::Tree saved = updt_test::ReadTree(m.root().Host("/volume1/vornb@ckup")),
                          backup = updt_test::ReadTree(
                              m.root().Host(std::string(kPatchDir) + "/b@ckup"));

    UPDTRun again;
    EXPECT_EQ(UPDTBootDeviceUpdate(again), UPDTPhaseEnd::kTail);
    UPDTFinishRun(again, UPDTPhaseEnd::kTail);
    EXPECT_EQ(again.code, 15);
    EXPECT_TRUE(Contains(m.root().SyslogLines(), "damaged backup record [" + path + "]"));
    EXPECT_EQ(m.BootFiles(), boot);
    EXPECT_TRUE(flashOf(m) == flash);
    EXPECT_EQ(updt_test::ReadTree(m.root().Host("/volume1/vornb@ckup")), saved);
    EXPECT_EQ(updt_test::ReadTree(m.root().Host(std::string(kPatchDir) + "/b@ckup")), backup);
  }
}

TEST(BootDevice, BootLoaderScript) {
  struct Case {
    const char* name;
    const char* script;  // nullptr: the patch has none
    bool group;
  };
  const Case cases[] = {
      {"none", nullptr, false},
      {"fails", "exit 1", false},
      {"group", "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m(Layout::kRawFlash, c.group);
    std::string args = m.root().Host("/.emu/uboot_args");
    if (c.script)
      m.root().Write(std::string(kPatchDir) + "/uboot_do_upd.sh",
                     "echo \"$*\" > '" + args + "'\n" + c.script + "\n");
    EXPECT_EQ(m.Phase(), UPDTPhaseEnd::kGoOn);
    EXPECT_EQ(Contains(m.root().SyslogLines(), "Skip bootloader update, no uboot_do_upd.sh exists"),
              c.script == nullptr);
    if (c.script) {
      EXPECT_EQ(m.root().Read("/.emu/uboot_args"), c.group ? "-g\n" : "\n");
    }
  }
}

}  // namespace

namespace {

// The updater binary on a machine with a raw flash, in a group update (no
// analysis, no flash backup): the patch's kernel lands in its partition and
// its FIS entry follows.
TEST(BootDeviceRun, RawFlashGroupUpdateFromStartToOutcome) {
  TestRoot root;
  updt_test::MakeMachine(root, {true, false, false});
  for (const char* tool : {"/bin/mkdir", "/bin/dd"}) root.LinkTool(tool);
  auto records = vxm::test::TemplateRecords(0x10000, {2, 8, 8, 1, 1, 1},
                                            {0x18000, 0x50000, 0x40000, 0x100, 0x1000, 0x600});
  vxm::test::MakeTemplateFlash(root, 0x10000, records);
  std::string image(0x60123, 'K');
  root.Write(std::string(kPatchDir) + "/zImage", image);

  vxm::test::UpdaterRun run = vxm::test::RunUpdater(root, {"-g"});
  EXPECT_EQ(run.rc, 0) << run.err;
  image.resize(records[1].size, '\xFF');
  EXPECT_TRUE(root.Read("/dev/mtd1") == image);
  std::string dir = root.Read("/dev/mtd5");
  EXPECT_EQ(VORNFISRecordDataLength(dir.data(), 1), 0x60123u);
  EXPECT_TRUE(Contains(root.SyslogLines(), "==== Finish flash update ===="));
  EXPECT_EQ(root.Read("/tmp/update.progress").substr(0, 4), "R:0:");
}

}  // namespace
