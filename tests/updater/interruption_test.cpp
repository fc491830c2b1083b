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
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "boot/mtd.h"
#include "platform/io.h"
#include "support/flash.h"
#include "support/root.h"
#include "updater/full_machine.h"
#include "updater/machine.h"
#include "vlibc/cksum.h"
#include "vlibc/lock.h"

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
  // Children a killed run left behind finish first: they hold its lock.
  int lock = -1;
  EXPECT_EQ(VLIBCFileLockTimeByFile("/var/run/vornupdate.lock", 1, 10, &lock), 1);
  if (lock >= 0) VLIBCFileUnlockByFile(lock);
  return status;
}

// The update is all there: the archive with its line, the packages, the
// kernel in its partition, and every FIS entry naming its partition as the
// flash has it.
std::string Incomplete(const FullMachine& m) {
  const TestRoot& root = m.root();
  std::string why;
  if (VLIBCCksumCheckDir("/volume1") != 0) why += "volume check fails; ";
  if (!root.Exists("/volume1/VornUpgrade.tar.gz") && !root.Exists("/volume1/VornUpgrade.tar"))
    why += "no archive; ";
  if (!root.Exists("/volume1/VornUpgradePackages/a.spk")) why += "no packages; ";
  if (root.Read("/dev/mtd1").substr(0, m.Kernel().size()) != m.Kernel()) why += "old kernel; ";
  const std::string dir = root.Read("/dev/mtd5");
  uint32_t end = 0;
  for (int i = 0; i < 6; ++i) {
    const std::string dev = vxm::test::TemplateDevice(static_cast<size_t>(i));
    if (std::stoul(vxm::test::FlashKey(root, dev, "size"), nullptr, 0) !=
        VORNFISRecordSize(dir.data(), i))
      why += "FIS size of " + dev + "; ";
    // The template's partitions follow each other in flash order.
    if (VORNFISRecordAddress(dir.data(), i) < end) why += "FIS entries overlap at " + dev + "; ";
    end = VORNFISRecordAddress(dir.data(), i) + VORNFISRecordSize(dir.data(), i);
    // The partitions the patch leaves alone keep their data, moved or not
    // (the directory holds itself).
    const uint32_t datalen = VORNFISRecordDataLength(dir.data(), i);
    if (i != 1 && i != 5 &&
        root.Read(dev).substr(0, datalen) != std::string(datalen, static_cast<char>('a' + i)))
      why += "data of " + dev + "; ";
  }
  if (VORNFISRecordDataLength(dir.data(), 1) != m.Kernel().size()) why += "FIS kernel length; ";
  return why;
}

// What the second run did: "" when it completed or failed clearly.
std::string SecondRun(const FullMachine& m, const std::vector<std::string>& args) {
  const size_t logged = m.Log().size();
  vxm::test::UpdaterRun run = m.Run(args);
  const std::string log = m.Log().substr(logged);
  if (run.rc == 0) return Incomplete(m);
  if (log.find(kFailure + std::to_string(run.rc) + ")") == std::string::npos)
    return "failed with " + std::to_string(run.rc) + " and no outcome line";
  return "";
}

bool Is(const std::string& want, const std::string& record) { return record == want; }
int Percent(const std::string& record) { return std::stoi(record.substr(2)); }

TEST(Interruption, KilledAtEachPhaseThenRunAgain) {
  struct Point {
    const char* name;
    std::vector<std::string> args;
    std::function<bool(const std::string&)> when;
    // Sends the signal from a tool instead ($SIG names it).
    const char* tool;
    std::string script;
  };
  const std::vector<std::string> full = {"-v", "/volume1"};
  const Point points[] = {
      {"boot device phase begins", full, [](auto& r) { return Is("A:10:", r); }, nullptr, ""},
      {"flash backup", full, [](auto& r) { return Is("P:35:", r); }, nullptr, ""},
      {"flash erased and written", full,
       [](auto& r) { return r[0] == 'P' && Percent(r) > 60 && Percent(r) < 100; }, nullptr, ""},
      {"flash done", full, [](auto& r) { return Is("P:100:", r); }, nullptr, ""},
      {"staging begins", full, [](auto& r) { return Is("C:0:", r); }, nullptr, ""},
      // The progress record does not change while the first bytes come out:
      // xz, started by the updater's decompression child, sends the signal.
      {"decompressing",
       {"-v", "/volume1", "-x"},
       nullptr,
       "/usr/bin/xz",
       "read -r _ _ _ updater _ </proc/$PPID/stat; xz \"$@\" | head -c 1000; "
       "kill -$SIG $updater"},
      {"archive moved, no line yet", full, nullptr, "/bin/mv",
       "mv \"$@\"; case \"$2\" in */hda1.tgz) kill -$SIG $PPID;; esac"},
      {"side archives", full, [](auto& r) { return Is("C:70:", r); }, nullptr, ""},
      {"finish", full, [](auto& r) { return Is("C:100:", r); }, nullptr, ""},
  };
  for (const Point& p : points) {
    for (int sig : {SIGTERM, SIGKILL}) {
      SCOPED_TRACE(std::string(p.name) + (sig == SIGTERM ? " SIGTERM" : " SIGKILL"));
      FullMachine m;
      if (p.tool)
        m.root().StubTool(p.tool, {"", 0, "SIG=" + std::to_string(sig) + "\n" + p.script});
      const int status = RunAndSignal(m, p.args, p.when, sig);
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
      if (p.tool) m.root().LinkTool(p.tool);
      EXPECT_EQ(SecondRun(m, p.args), "");
    }
  }
}

// A kernel that fits its partition, and one that takes an erase block from
// the ramdisk's: the sizes and FIS entries of both partitions change.
TEST(Interruption, PowerCutAtEachFlashChangeThenRunAgain) {
  for (size_t kernel : {size_t{0x20123}, size_t{0x40123}}) {
    SCOPED_TRACE("kernel of " + std::to_string(kernel) + " bytes");
    // The changes a whole update makes to the flash.
    uint64_t changes = 0;
    {
      FullMachine m(updt_test::BootLayout::kRawFlash, kernel);
      m.root().Write("/.emu/power", "");
      vxm::test::UpdaterRun run = m.Run({"-v", "/volume1"});
      ASSERT_EQ(run.rc, 0) << ::testing::PrintToString(m.root().SyslogLines());
      ASSERT_EQ(Incomplete(m), "");
      changes = std::stoull(m.root().Read("/.emu/power").substr(std::string("changes=").size()));
    }
    ASSERT_GT(changes, 3u);
    for (uint64_t cut = 0; cut < changes; ++cut) {
      SCOPED_TRACE("power lost after " + std::to_string(cut) + " changes");
      FullMachine m(updt_test::BootLayout::kRawFlash, kernel);
      m.root().Write("/.emu/power", "cut_after=" + std::to_string(cut) + "\n");
      vxm::test::UpdaterRun first = m.Run({"-v", "/volume1"});
      EXPECT_EQ(first.rc, 128 + SIGKILL);
      m.root().Remove("/.emu/power");
      EXPECT_EQ(SecondRun(m, {"-v", "/volume1"}), "");
    }
  }
}

}  // namespace
