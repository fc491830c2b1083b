// A full update stopped part way, then run again: killed (SIGTERM, SIGKILL)
// at each phase, and the power lost at each change of the flash. The
// second run must either complete with everything staged and verified and
// the new kernel in a consistent flash, or fail clearly.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "platform/io.h"
#include "support/boot_mount.h"
#include "support/cksum.h"
#include "support/fifo.h"
#include "support/root.h"
#include "updater/full_machine.h"
#include "updater/machine.h"
#include "vlibc/cksum.h"

extern char** environ;

namespace {

using updt_test::FullMachine;
using updt_test::kPatchDir;
using vxm::test::TestRoot;

constexpr const char* kFailure = "\tFailed to accomplish the update! (errno = ";

// Starts the updater on the machine and sends `sig` right after the first
// progress record that `when` accepts (never when `when` is empty). Gives
// the wait status.
int RunAndSignal(const FullMachine& m, const std::vector<std::string>& args,
                 const std::function<bool(const std::string&)>& when, int sig) {
  const TestRoot& root = m.root();
  const std::string fifo = root.Host("/tmp/update.progress");
  ::unlink(fifo.c_str());
  if (::mkfifo(fifo.c_str(), 0644) != 0) return -1;
  vxm::UniqueFd in(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));

  std::vector<std::string> words{"/volume1/upd@te/updater"};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  std::vector<std::string> env{"VXM_ROOT=" + root.path(), "VXM_CLOCK_SCALE=0"};
  for (char** e = environ; *e; ++e)
    if (std::string(*e).rfind("VXM_", 0) != 0) env.emplace_back(*e);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = -1;
  if (::posix_spawn(&pid, VXM_UPDATER_BIN, nullptr, nullptr, argv.data(), envp.data()) != 0)
    return -1;

  static const std::regex kRecord("([A-Z]:-?[0-9]+:) {6}");
  std::string text;
  bool sent = !when;
  int status = -1;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (;;) {
    pollfd p{in.get(), POLLIN, 0};
    ::poll(&p, 1, 20);
    char buf[4096];
    ssize_t n;
    while ((n = ::read(in.get(), buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
    std::smatch r;
    while (std::regex_search(text, r, kRecord)) {
      const std::string record = r[1].str();
      text = r.suffix().str();
      if (!sent && when(record)) {
        ::kill(pid, sig);
        sent = true;
      }
    }
    if (::waitpid(pid, &status, WNOHANG) == pid) break;
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      ADD_FAILURE() << "the run did not end";
      break;
    }
  }
  in.reset();
  ::unlink(fifo.c_str());
  m.AwaitRunLock();
  return status;
}

// What the second run did: "" when it completed, or, when `before` is
// given, failed clearly and left the machine as it was before the first
// run, the archive back in the patch.
std::string SecondRun(const FullMachine& m, const std::vector<std::string>& args,
                      const updt_test::MachineState* before) {
  const size_t logged = m.Log().size();
  vxm::test::UpdaterRun run = m.Run(args);
  const std::string log = m.Log().substr(logged);
  if (run.rc == 0) return m.Incomplete();
  if (!before) return "failed with " + std::to_string(run.rc);
  if (log.find(kFailure + std::to_string(run.rc) + ")") == std::string::npos)
    return "failed with " + std::to_string(run.rc) + " and no outcome line";
  const updt_test::MachineState after = m.State();
  return updt_test::Differences(before->boot, after.boot) +
         updt_test::Differences(before->volume, after.volume) +
         updt_test::Differences(before->patch, after.patch);
}

bool Is(const std::string& want, const std::string& record) { return record == want; }
int Percent(const std::string& record) { return std::stoi(record.substr(2)); }

TEST(Interruption, KilledAtEachPhaseThenRunAgain) {
  struct Point {
    const char* name;
    std::vector<std::string> args;
    std::function<bool(const std::string&)> when;
    // Sends the signal from a tool instead ($SIG names it).
    std::string tool, script;
  };
  const std::vector<std::string> full = {"-v", "/volume1"};
  const Point points[] = {
      {"boot device phase begins", full, [](auto& r) { return Is("A:10:", r); }, "", ""},
      {"flash backup", full, [](auto& r) { return Is("P:35:", r); }, "", ""},
      {"flash erased and written", full,
       [](auto& r) { return r[0] == 'P' && Percent(r) > 60 && Percent(r) < 100; }, "", ""},
      {"flash done", full, [](auto& r) { return Is("P:100:", r); }, "", ""},
      {"staging begins", full, [](auto& r) { return Is("C:0:", r); }, "", ""},
      // xz runs in the updater's decompression child: the signal goes to
      // that child's parent while the archive is being written.
      {"decompressing",
       {"-v", "/volume1", "-x"},
       nullptr,
       "/usr/bin/xz",
       "printf 'part of the archive'; kill -$SIG $(cut -d' ' -f4 /proc/$PPID/stat); exit 1"},
      {"archive moved, no line yet", full, nullptr, "/bin/mv",
       "mv \"$@\"; case \"$2\" in */hda1.tgz) kill -$SIG $PPID;; esac"},
      {"side archives", full, [](auto& r) { return Is("C:70:", r); }, "", ""},
      {"finish", full, [](auto& r) { return Is("C:100:", r); }, "", ""},
  };
  for (const Point& p : points) {
    for (int sig : {SIGTERM, SIGKILL}) {
      SCOPED_TRACE(std::string(p.name) + (sig == SIGTERM ? " SIGTERM" : " SIGKILL"));
      FullMachine m;
      const updt_test::MachineState before = m.State();
      if (!p.tool.empty())
        m.root().StubTool(p.tool, {"", 0, "SIG=" + std::to_string(sig) + "\n" + p.script});
      const int status = RunAndSignal(m, p.args, p.when, sig);
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
      if (!p.tool.empty()) m.root().LinkTool(p.tool);
      EXPECT_EQ(SecondRun(m, p.args, &before), "");
    }
  }
}

// The changes a whole update makes to the flash of a machine with that
// kernel in its patch.
uint64_t FlashChanges(size_t kernel) {
  FullMachine m(updt_test::BootLayout::kRawFlash, kernel);
  m.root().Write("/.emu/power", "");
  vxm::test::UpdaterRun run = m.Run({"-v", "/volume1"});
  EXPECT_EQ(run.rc, 0) << ::testing::PrintToString(m.root().SyslogLines());
  EXPECT_EQ(m.Incomplete(), "");
  if (run.rc != 0) return 0;
  return std::stoull(m.root().Read("/.emu/power").substr(std::string("changes=").size()));
}

// A kernel that fits its partition, and one that takes an erase block from
// the ramdisk's: the sizes and FIS entries of both partitions change. Each
// rerun finishes the update, also over a directory left half resized.
TEST(Interruption, PowerCutAtEachFlashChangeThenRunAgain) {
  for (size_t kernel : {size_t{0x20123}, size_t{0x40123}}) {
    SCOPED_TRACE("kernel of " + std::to_string(kernel) + " bytes");
    const uint64_t changes = FlashChanges(kernel);
    ASSERT_GT(changes, 3u);
    for (uint64_t cut = 0; cut < changes; ++cut) {
      SCOPED_TRACE("power lost after " + std::to_string(cut) + " changes");
      FullMachine m(updt_test::BootLayout::kRawFlash, kernel);
      m.root().Write("/.emu/power", "cut_after=" + std::to_string(cut) + "\n");
      vxm::test::UpdaterRun first = m.Run({"-v", "/volume1"});
      EXPECT_EQ(first.rc, 128 + SIGKILL);
      m.root().Remove("/.emu/power");
      EXPECT_EQ(SecondRun(m, {"-v", "/volume1"}, nullptr), "");
    }
  }
}

bool BootPartitionMounted(const FullMachine& m) {
  return m.root().Read("/proc/mounts").find(" /tmp/bootmnt ") != std::string::npos;
}

// What the run after a kill must have done, given the machine as it was
// before the first run: "" when it did.
using Rerun = std::function<std::string(const FullMachine&, const updt_test::MachineState& before)>;

// A run killed at each tool call it makes at `stage` (before the tool runs
// and right after), then the same update again (`rerun`, by default one
// that SecondRun accepts); the runs whose kill left the boot partition
// mounted.
int KillAtEachCall(updt_test::BootLayout layout, const std::vector<std::string>& args, char stage,
                   const Rerun& rerun = nullptr) {
  size_t calls = 0;
  {
    FullMachine m(layout);
    m.KillAtCall(stage, 0, false);
    EXPECT_EQ(m.Run(args).rc, 0) << ::testing::PrintToString(m.root().SyslogLines());
    calls = m.StagingCalls().size();
    EXPECT_GT(calls, 3u) << ::testing::PrintToString(m.StagingCalls());
  }
  int leftMounted = 0;
  for (size_t call = 1; call <= calls; ++call) {
    for (bool after : {false, true}) {
      SCOPED_TRACE("killed " + std::string(after ? "after" : "before") + " call " +
                   std::to_string(call) + " at " + stage);
      FullMachine m(layout);
      const updt_test::MachineState before = m.State();
      m.KillAtCall(stage, static_cast<int>(call), after);
      EXPECT_EQ(m.Run(args).rc, 128 + SIGKILL);
      m.AwaitRunLock();
      const std::vector<std::string> made = m.StagingCalls();
      SCOPED_TRACE("at " + (made.empty() ? std::string("no call") : made.back()));
      leftMounted += BootPartitionMounted(m);
      m.KillAtCall(stage, 0, false);
      EXPECT_EQ(rerun ? rerun(m, before) : SecondRun(m, args, &before), "");
      EXPECT_FALSE(BootPartitionMounted(m));
    }
  }
  return leftMounted;
}

void KillAtEachStagingCall(updt_test::BootLayout layout, const std::vector<std::string>& args) {
  KillAtEachCall(layout, args, 'C');
}

// One test each, so that they run side by side.
TEST(Interruption, KilledAtEachMoveStagingCallOnRawFlash) {
  KillAtEachStagingCall(updt_test::BootLayout::kRawFlash, {"-v", "/volume1"});
}
TEST(Interruption, KilledAtEachDecompressStagingCallOnRawFlash) {
  KillAtEachStagingCall(updt_test::BootLayout::kRawFlash, {"-v", "/volume1", "-x"});
}
TEST(Interruption, KilledAtEachMoveStagingCallOnBootPartition) {
  KillAtEachStagingCall(updt_test::BootLayout::kBootPartition, {"-v", "/volume1"});
}
TEST(Interruption, KilledAtEachDecompressStagingCallOnBootPartition) {
  KillAtEachStagingCall(updt_test::BootLayout::kBootPartition, {"-v", "/volume1", "-x"});
}

// The boot lock goes back with a killed run, its mount of the boot
// partition stays: the rerun must not take that mount for another holder's.
TEST(Interruption, KilledAtEachBootPartitionCallThenRunAgain) {
  EXPECT_GT(KillAtEachCall(updt_test::BootLayout::kBootPartition, {"-v", "/volume1"}, 'P'), 0);
}

// A first run stopped once it recorded its backups, the record then cut
// short, and the same update run again with staging failing. The rerun
// stops before it changes anything (15), naming the record and leaving the
// copies as the first run took them; only where the boot partition already
// holds each of the patch's files (`restores`) does it go on and, its
// staging failing, put back the machine from before the first run. "" when
// it did what it must.
std::string RerunOverADamagedRecord(const FullMachine& m, const std::string& record,
                                    const std::string& copiesFolder,
                                    const updt_test::MachineState& first, bool restores = false) {
  const TestRoot& root = m.root();
  const std::string text = root.Read(record);
  root.Write(record, text.substr(0, text.size() / 2));
  root.StubTool(VLIBC_CKSUM_TOOL,
                {"", 0, "case \"$3\" in VornUpgrade*) exit 1;; *) exec cksum \"$3\";; esac"});
  const updt_test::MachineState before = m.State();
  const updt_test::Tree copies = updt_test::ReadTree(root.Host(copiesFolder));
  const size_t logged = m.Log().size();
  const int rc = m.Run({"-v", "/volume1"}).rc;
  const std::string failed = "failed with " + std::to_string(rc);
  if (rc != (restores ? 26 : 15)) return failed;
  if (m.Log().find(kFailure + std::to_string(rc) + ")", logged) == std::string::npos)
    return failed + " and no outcome line";
  const updt_test::MachineState after = m.State();
  if (restores)
    return updt_test::Differences(first.boot, after.boot) +
           updt_test::Differences(first.volume, after.volume) +
           updt_test::Differences(first.patch, after.patch);
  if (!updt_test::HasLine(root, "damaged backup record [" + record + "]"))
    return failed + " without a line for the record";
  return updt_test::Differences(before.boot, after.boot) +
         updt_test::Differences(before.volume, after.volume) +
         updt_test::Differences(before.patch, after.patch) +
         updt_test::Differences(copies, updt_test::ReadTree(root.Host(copiesFolder)));
}

TEST(Interruption, PowerCutAtEachFlashChangeThenADamagedPlan) {
  for (size_t kernel : {size_t{0x20123}, size_t{0x40123}}) {
    SCOPED_TRACE("kernel of " + std::to_string(kernel) + " bytes");
    const uint64_t changes = FlashChanges(kernel);
    for (uint64_t cut = 0; cut < changes; ++cut) {
      SCOPED_TRACE("power lost after " + std::to_string(cut) + " changes");
      FullMachine m(updt_test::BootLayout::kRawFlash, kernel);
      const updt_test::MachineState first = m.State();
      m.root().Write("/.emu/power", "cut_after=" + std::to_string(cut) + "\n");
      EXPECT_EQ(m.Run({"-v", "/volume1"}).rc, 128 + SIGKILL);
      m.root().Remove("/.emu/power");
      const std::string copies = std::string(kPatchDir) + "/b@ckup";
      EXPECT_EQ(RerunOverADamagedRecord(m, copies + "/flash.plan", copies, first), "");
      // Partitions are too long to print.
      for (size_t i = 0; i < 6; ++i)
        EXPECT_TRUE(m.root().Read(copies + "/mtd_" + vxm::test::kTemplateParts[i]) ==
                    first.boot.at("mtd" + std::to_string(i)))
            << vxm::test::kTemplateParts[i];
    }
  }
}

TEST(Interruption, KilledAtEachBootPartitionCallThenADamagedRecord) {
  const std::vector<std::string> args = {"-v", "/volume1"};
  const std::string record = std::string(kPatchDir) + "/b@ckup/boot_files.saved";
  int damaged = 0;
  KillAtEachCall(
      updt_test::BootLayout::kBootPartition, args, 'P',
      [&](const FullMachine& m, const updt_test::MachineState& first) {
        // Killed before the backup was whole: there is no record.
        if (!m.root().Exists(record)) return SecondRun(m, args, &first);
        ++damaged;
        // The partition's own evidence keeps the backup in place of the record.
        const updt_test::Tree boot = m.State().boot;
        const bool replaced = boot.at("zImage") == "new zImage" &&
                              boot.at("rd.gz") == "new rd.bin" && boot.at("vendor") == "new vendor";
        std::string why =
            RerunOverADamagedRecord(m, record, "/volume1/vornb@ckup", first, replaced);
        for (const char* file : {"zImage", "rd.gz", "vendor", "checksum.vorn"})
          if (m.root().Read(std::string("/volume1/vornb@ckup/") + file) != first.boot.at(file))
            why += std::string("the copy of ") + file + " is not the old one\n";
        return why;
      });
  EXPECT_GT(damaged, 0);
}

}  // namespace

// A run killed part way through the boot device, then a FIFO in place of an
// entry of the patch: the rerun is refused within its bound and leaves the
// boot device as the kill left it (the backups and the plan stay); with the
// entry back the same update completes.
TEST(Interruption, KilledThenAFifoInThePatchThenRunAgain) {
  struct Row {
    updt_test::BootLayout layout;
    const char* name;
    int rc;
    bool dualHead = false;
  };
  const Row rows[] = {
      {updt_test::BootLayout::kRawFlash, "uboot_do_upd.sh", 19},
      {updt_test::BootLayout::kRawFlash, "hda1.tgz", 26},
      {updt_test::BootLayout::kRawFlash, "checksum.vorn", 61, true},
      {updt_test::BootLayout::kBootPartition, "uboot_do_upd.sh", 19},
      {updt_test::BootLayout::kBootPartition, "zImage", 19},
      {updt_test::BootLayout::kBootPartition, "checksum.vorn", 16},
      {updt_test::BootLayout::kBootPartition, "hda1.tgz", 26},
  };
  const std::vector<std::string> full = {"-v", "/volume1"};
  for (const Row& row : rows) {
    const bool flash = row.layout == updt_test::BootLayout::kRawFlash;
    SCOPED_TRACE(std::string(flash ? "raw flash" : "boot partition") + ": a FIFO for " + row.name);
    FullMachine m(row.layout);
    if (row.dualHead)
      updt_test::SetKey(m.root(), "/etc.defaults/vorninfo.conf", "support_dual_head", "yes");
    // Killed with the flash half written, or the boot files installed and
    // not yet verified.
    const int status = RunAndSignal(
        m, full,
        [flash](const std::string& r) {
          return flash ? r[0] == 'P' && Percent(r) > 60 && Percent(r) < 100 : Is("P:60:", r);
        },
        SIGKILL);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    const updt_test::MachineState killed = m.State();
    vxm::test::PlantedFifo fifo(m.root(), std::string(kPatchDir) + "/" + row.name);
    ASSERT_TRUE(fifo.planted());
    const vxm::test::UpdaterRun run = m.Run({"-v", "/volume1"}, updt_test::kFifoRunLimit);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.rc, row.rc);
    fifo.PutBack();
    m.AwaitRunLock();
    EXPECT_EQ(updt_test::Differences(killed.boot, m.State().boot), "");
    EXPECT_EQ(SecondRun(m, full, nullptr), "");
  }
}

namespace {

constexpr const char* kPlanUnfinished =
    "unfinished update [/volume1/upd@te/b@ckup/flash.plan]: run the update to version 7.2.64570 "
    "from /volume1/upd@te again first";
constexpr const char* kBootFilesUnfinished =
    "unfinished update [/volume1/upd@te/b@ckup/boot_files.saved]: run the update that recorded "
    "it from /volume1/upd@te again first";

// A first run cut off with the boot device half written, then a run that
// does not finish that update: it stops with 15 before it touches the boot
// device, a line in both logs names the record, and every copy stays. With
// the first update's patch back, the same update completes.
TEST(Interruption, CutOffThenARunThatDoesNotFinishTheUpdate) {
  struct Row {
    const char* name;
    updt_test::BootLayout layout;
    std::vector<std::string> args;
    const char* line;
    std::function<void(const TestRoot&)> change, undo;
    bool everyCut = false;  // else the first, a middle and the last
  };
  const std::string patch = kPatchDir;
  const std::string folder = patch + "/b@ckup";
  std::string planText;
  const auto noFlashUpdate = [&](const TestRoot& r) { r.Write(patch + "/noflashupdate", ""); };
  const auto flashUpdate = [&](const TestRoot& r) { r.Remove(patch + "/noflashupdate"); };
  const std::vector<std::string> full = {"-v", "/volume1"}, group = {"-g", "-v", "/volume1"};
  const Row rows[] = {
      {"another patch", updt_test::BootLayout::kRawFlash, full, kPlanUnfinished,
       [&](const TestRoot& r) { r.Write(patch + "/zImage", std::string(0x40200, 'L')); }, nullptr,
       true},
      {"a group update", updt_test::BootLayout::kRawFlash, group, kPlanUnfinished, nullptr,
       nullptr},
      {"a patch without a boot-device update", updt_test::BootLayout::kRawFlash, full,
       kPlanUnfinished, noFlashUpdate, flashUpdate},
      {"a group update over a damaged plan", updt_test::BootLayout::kRawFlash, group,
       "damaged backup record [/volume1/upd@te/b@ckup/flash.plan]",
       [&](const TestRoot& r) {
         planText = r.Read(folder + "/flash.plan");
         r.Write(folder + "/flash.plan", planText.substr(0, planText.size() / 2));
       },
       [&](const TestRoot& r) { r.Write(folder + "/flash.plan", planText); }},
      // Read or removed through a link, the records of another folder would
      // be taken for these.
      {"a link to the folder in the backup folder's place", updt_test::BootLayout::kRawFlash, full,
       "damaged backup record [/volume1/upd@te/b@ckup]",
       [&](const TestRoot& r) {
         r.Mkdir("/root");
         std::filesystem::rename(r.Host(folder), r.Host("/root/elsewhere"));
         ASSERT_EQ(::symlink(r.Host("/root/elsewhere").c_str(), r.Host(folder).c_str()), 0);
       },
       [&](const TestRoot& r) {
         r.Remove(folder);
         std::filesystem::rename(r.Host("/root/elsewhere"), r.Host(folder));
       }},
      {"another patch without a vendor file", updt_test::BootLayout::kBootPartition, full,
       kBootFilesUnfinished, [&](const TestRoot& r) { r.Remove(patch + "/vendor"); },
       [&](const TestRoot& r) { r.Write(patch + "/vendor", "new vendor"); }},
      {"a group update", updt_test::BootLayout::kBootPartition, group, kBootFilesUnfinished,
       nullptr, nullptr},
      {"a patch without a boot-device update", updt_test::BootLayout::kBootPartition, full,
       kBootFilesUnfinished, noFlashUpdate, flashUpdate},
  };
  // The kernel takes erase blocks from the ramdisk's: the power is lost in
  // the resize or in the writes after it.
  constexpr size_t kGrown = 0x40123;
  const uint64_t changes = FlashChanges(kGrown);
  for (const Row& row : rows) {
    const bool flash = row.layout == updt_test::BootLayout::kRawFlash;
    // Killed on the boot partition once the new kernel is there.
    for (uint64_t cut = 0; cut < (flash ? changes : 1); ++cut) {
      if (!row.everyCut && cut != 0 && cut != changes / 2 && cut + 1 != changes) continue;
      SCOPED_TRACE(std::string(flash ? "raw flash, " : "boot partition, ") + row.name +
                   (flash ? ", power lost after " + std::to_string(cut) + " changes" : ""));
      FullMachine m(row.layout, kGrown);
      const TestRoot& r = m.root();
      if (flash) {
        r.Write("/.emu/power", "cut_after=" + std::to_string(cut) + "\n");
        ASSERT_EQ(m.Run(full).rc, 128 + SIGKILL);
        r.Remove("/.emu/power");
      } else {
        m.KillAtCall('P', 0, true, "upd@te/zImage");
        ASSERT_EQ(m.Run(full).rc, 128 + SIGKILL);
        m.AwaitRunLock();
        m.KillAtCall('P', 0, false);
      }
      if (row.change) row.change(r);
      const updt_test::MachineState before = m.State();
      const updt_test::Tree copies = updt_test::ReadTree(r.Host(folder)),
                            saved = updt_test::ReadTree(r.Host("/volume1/vornb@ckup"));
      const size_t logged = m.Log().size();

      EXPECT_EQ(m.Run(row.args).rc, 15);
      EXPECT_EQ(m.Record(), "P:-15:");
      EXPECT_TRUE(updt_test::HasLine(r, row.line));
      EXPECT_NE(m.Log().find(std::string("\t") + row.line + "\n", logged), std::string::npos);
      EXPECT_NE(m.Log().find(std::string(kFailure) + "15)", logged), std::string::npos);
      const updt_test::MachineState after = m.State();
      EXPECT_EQ(updt_test::Differences(before.boot, after.boot), "");
      EXPECT_EQ(updt_test::Differences(before.volume, after.volume), "");
      EXPECT_EQ(updt_test::Differences(before.patch, after.patch), "");
      EXPECT_EQ(updt_test::Differences(copies, updt_test::ReadTree(r.Host(folder))), "");
      EXPECT_EQ(updt_test::Differences(saved, updt_test::ReadTree(r.Host("/volume1/vornb@ckup"))),
                "");

      if (row.undo) row.undo(r);
      if (flash) r.Write(patch + "/zImage", m.Kernel());
      EXPECT_EQ(SecondRun(m, full, nullptr), "");
    }
  }
}

// The boot files' record as the build before the sum line wrote it, left
// by a run killed at each tool call of the boot partition's update: the
// same update run again keeps the first run's backup, so with staging
// failing it brings back the machine from before the first run, and then
// completes.
TEST(Interruption, KilledAtEachBootPartitionCallThenARecordOfThePreviousBuild) {
  const std::vector<std::string> args = {"-v", "/volume1"};
  const std::string record = std::string(kPatchDir) + "/b@ckup/boot_files.saved";
  int previous = 0;
  KillAtEachCall(updt_test::BootLayout::kBootPartition, args, 'P',
                 [&](const FullMachine& m, const updt_test::MachineState& first) {
                   const TestRoot& r = m.root();
                   if (!r.Exists(record)) return SecondRun(m, args, &first);
                   ++previous;
                   const std::string text = r.Read(record);
                   r.Write(record, text.substr(0, text.rfind("sum ")));
                   r.StubTool(VLIBC_CKSUM_TOOL, {"", 0,
                                                 "case \"$3\" in VornUpgrade*) exit 1;; *) exec "
                                                 "cksum \"$3\";; esac"});
                   std::string why = SecondRun(m, args, &first);
                   vxm::test::StubCksum(r);
                   return why + SecondRun(m, args, nullptr);
                 });
  EXPECT_GT(previous, 0);
}

// Boot files replaced and then not put back whole: by the restore after a
// failed install, after the mount to verify them was refused, or by the
// rollback after a failed staging or a fifth failed verification. Both logs
// say so before the outcome line, and the record stays. The same update run
// again with the fault gone completes; with the first fault still there it
// puts back the machine from before the first run.
TEST(Interruption, BootFilesNotPutBackThenRunAgain) {
  const std::string notRestored = updt_test::kBootFilesNotRestored;
  struct Row {
    const char* name;
    int rc;
    char stage;
    bool restored;
    std::function<void(const TestRoot&)> fault;
    // Takes away what kept the files from going back, and the first fault
    // too unless it stays.
    std::function<void(const TestRoot&, bool faultStays)> heal;
  };
  const TestRoot::Stub noCopyOfRd = {
      "", 0, "case \"$2\" in */vornb@ckup/rd.gz) exit 1;; esac; exec cp \"$@\""};
  const TestRoot::Stub neverVerified = {
      "", 0, "case \"$3\" in */zImage) echo \"1 1 $3\";; *) exec cksum \"$3\";; esac"};
  const TestRoot::Stub stagingFails = {"", 0, "mv \"$@\"; exit 1"};
  const auto refuseAtSync = [](int times) {
    return [times](const TestRoot& r) {
      vxm::test::RefuseMountsOnCue(r, "/dev/vornboot2", "/tmp/bootmnt");
      // The install's last step, before the partition is mounted again to
      // be verified.
      r.StubTool("/bin/sync", {"", 0, vxm::test::ArmMountRefusals(times)});
    };
  };
  const Row rows[] = {
      {"staging failing, the rollback's mount refused at every try", 26, 'C', false,
       [](const TestRoot& r) {
         vxm::test::RefuseMountsOnCue(r, "/dev/vornboot2", "/tmp/bootmnt");
         r.StubTool("/bin/mv",
                    {"", 0, "mv \"$@\"; " + vxm::test::ArmMountRefusals(-1) + "; exit 1"});
       },
       [&](const TestRoot& r, bool stays) {
         vxm::test::HealMounts(r);
         if (stays)
           r.StubTool("/bin/mv", stagingFails);
         else
           r.LinkTool("/bin/mv");
       }},
      {"staging failing, the rollback's copy of rd.gz failing", 26, 'C', false,
       [&](const TestRoot& r) {
         r.StubTool("/bin/mv", stagingFails);
         r.StubTool("/bin/cp", noCopyOfRd);
       },
       [](const TestRoot& r, bool stays) {
         r.LinkTool("/bin/cp");
         if (!stays) r.LinkTool("/bin/mv");
       }},
      {"never verified, the copy of rd.gz failing", 21, 'P', false,
       [&](const TestRoot& r) {
         r.StubTool(VLIBC_CKSUM_TOOL, neverVerified);
         r.StubTool("/bin/cp", noCopyOfRd);
       },
       [](const TestRoot& r, bool stays) {
         r.LinkTool("/bin/cp");
         if (!stays) vxm::test::StubCksum(r);
       }},
      {"the install failing, then the copy of rd.gz", 16, 'P', false,
       [](const TestRoot& r) {
         r.StubTool("/bin/cp", {"", 0,
                                "case \"$2\" in */upd@te/vendor|*/vornb@ckup/rd.gz) exit 1;; "
                                "esac; exec cp \"$@\""});
       },
       [](const TestRoot& r, bool stays) {
         if (stays)
           r.StubTool("/bin/cp",
                      {"", 0, "case \"$2\" in */upd@te/vendor) exit 1;; esac; exec cp \"$@\""});
         else
           r.LinkTool("/bin/cp");
       }},
      {"the mount to verify refused once", 21, 'P', true, refuseAtSync(1),
       [](const TestRoot& r, bool stays) {
         if (stays) return;
         vxm::test::HealMounts(r);
         r.StubTool("/bin/sync");
       }},
      {"the mount to verify refused at every try", 21, 'P', false, refuseAtSync(-1),
       [](const TestRoot& r, bool stays) {
         vxm::test::HealMounts(r);
         r.StubTool("/bin/sync", {"", 0, stays ? vxm::test::ArmMountRefusals(1) : ""});
       }},
  };
  const std::vector<std::string> full = {"-v", "/volume1"};
  for (const Row& row : rows) {
    for (bool stays : {false, true}) {
      SCOPED_TRACE(std::string(row.name) + (stays ? ", the first fault staying" : ""));
      FullMachine m(updt_test::BootLayout::kBootPartition);
      const TestRoot& r = m.root();
      const updt_test::MachineState before = m.State();
      row.fault(r);
      EXPECT_EQ(m.Run(full).rc, row.rc);
      EXPECT_EQ(m.Record(), std::string(1, row.stage) + ":-" + std::to_string(row.rc) + ":");
      const std::string log = m.Log();
      const size_t report = log.find("\t" + notRestored + "\n");
      EXPECT_EQ(updt_test::HasLine(r, notRestored), !row.restored);
      EXPECT_EQ(report != std::string::npos, !row.restored);
      if (!row.restored) {
        EXPECT_LT(report, log.find(std::string(kFailure) + std::to_string(row.rc) + ")"));
      }
      EXPECT_EQ(r.Exists(std::string(kPatchDir) + "/b@ckup/boot_files.saved"), !row.restored);
      EXPECT_EQ(updt_test::Differences(before.boot, m.State().boot) == "", row.restored);
      row.heal(r, stays);
      EXPECT_EQ(SecondRun(m, full, stays ? &before : nullptr), "");
    }
  }
}

}  // namespace
