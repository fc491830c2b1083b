#include "updater/full_machine.h"

#include <gtest/gtest.h>
#include <sys/ipc.h>
#include <sys/sem.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include "boot/mtd.h"
#include "platform/sys.h"
#include "support/cksum.h"
#include "support/flash.h"
#include "updater/machine.h"
#include "updater/staging_fixture.h"
#include "vlibc/cksum.h"
#include "vlibc/lock.h"

namespace updt_test {

namespace fs = std::filesystem;

Tree ReadTree(const std::string& hostDir, const std::vector<std::string>& leaveOut) {
  Tree tree;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(hostDir, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    const std::string rel = fs::relative(it->path(), hostDir).string();
    const std::string top = rel.substr(0, rel.find('/'));
    if (std::find(leaveOut.begin(), leaveOut.end(), top) != leaveOut.end()) {
      if (it->is_directory() && rel == top) it.disable_recursion_pending();
      continue;
    }
    if (it->is_symlink()) {
      tree[rel] = "-> " + fs::read_symlink(it->path()).string();
    } else if (it->is_directory()) {
      tree[rel] = "<dir>";
    } else if (!it->is_regular_file()) {
      // Opened, a FIFO would wait for a writer.
      tree[rel] = "<special>";
    } else {
      std::string bytes;
      if (FILE* f = std::fopen(it->path().c_str(), "rb")) {
        char buf[65536];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
        std::fclose(f);
      }
      tree[rel] = bytes;
    }
  }
  return tree;
}

std::string Differences(const Tree& before, const Tree& after) {
  std::string out;
  for (const auto& [name, bytes] : before) {
    auto it = after.find(name);
    if (it == after.end())
      out += "-" + name + "\n";
    else if (it->second != bytes)
      out += "~" + name + "\n";
  }
  for (const auto& [name, bytes] : after)
    if (!before.count(name)) out += "+" + name + "\n";
  return out;
}

namespace {

constexpr uint32_t kErase = 0x10000;
constexpr key_t kBootLockKey = 0x09335808;
const char* const kBootFiles[3] = {"zImage", "rd.gz", "vendor"};

std::string InPatch(const std::string& name) { return std::string(kPatchDir) + "/" + name; }

}  // namespace

std::vector<vxm::test::FisRecord> FlashRecords() {
  return vxm::test::TemplateRecords(kErase, {2, 3, 8, 1, 1, 1},
                                    {0x18000, 0x28000, 0x40000, 0x100, 0x1000, 0x600});
}

FullMachine::FullMachine(BootLayout layout, size_t kernelSize) : layout_(layout) {
  MakeMachine(root_, {true, false, false});
  StubSfdisk(root_, {{1, {2048, 4980480}}, {3, {100, 1}}});
  for (const char* t : {"/bin/mv", "/bin/mkdir", "/bin/dd", "/usr/bin/xz"}) root_.LinkTool(t);
  root_.StubTool("/bin/sync");
  root_.StubTool("/usr/vorn/sbin/vorn_system_dump");
  vxm::test::StubCksum(root_);
  StubMountTools(root_);
  root_.Mkdir("/tmpRoot");
  root_.AddStatfs("/tmpRoot", "ext4", 4096, 1 << 20, 1 << 19, 1 << 19);
  // Too small to unpack on: the archive is moved, the quicker way.
  root_.AddStatfs("/volume1", "btrfs", 1024, 20, 10, 10);
  WriteSystemArchive(root_, kPatchDir, "system archive\n");
  root_.Write(InPatch("packages/a.spk"), "package");
  root_.Write(InPatch("indexdb.txz"), "index");
  root_.Write("/volume1/share/keep.txt", "the user's own file");

  if (layout == BootLayout::kRawFlash) {
    kernel_ = std::string(kernelSize, 'K');
    root_.Write(InPatch("zImage"), kernel_);
    vxm::test::WriteChecksumList(root_, kPatchDir, {"VERSION", "zImage"});
    vxm::test::MakeTemplateFlash(root_, kErase, FlashRecords());
    return;
  }
  kernel_ = "new zImage";
  root_.Write("/proc/sys/kernel/vorn_dyn_module", "1\n");
  root_.Write("/proc/sys/kernel/vorn_install_flag", "0");
  root_.Write("/dev/vornboot2", "fstype=ext2\n");
  for (const char* f : {"zImage", "rd.bin", "vendor"})
    root_.Write(InPatch(f), std::string("new ") + f);
  vxm::test::WriteChecksumList(root_, kPatchDir, {"zImage", "rd.bin", "vendor"});
  for (const char* f : kBootFiles) root_.Write(std::string("/.emu/fs/dev/vornboot2/") + f, "old");
  root_.Write("/.emu/fs/dev/vornboot2/checksum.vorn", "old list\n");
}

FullMachine::~FullMachine() {
  // The boot lock's semaphore outlives the runs; the root goes, so does it.
  int id = ::semget(vxm::sys::semKey(kBootLockKey), 1, 0);
  if (id >= 0) ::semctl(id, 0, IPC_RMID);
}

MachineState FullMachine::State() const {
  MachineState s;
  if (layout_ == BootLayout::kRawFlash) {
    s.boot = ReadTree(root_.Host("/dev"));
  } else {
    // A killed run leaves the partition mounted: its files stand at the
    // mount point then.
    const bool mounted = root_.Read("/proc/mounts").find(" /tmp/bootmnt ") != std::string::npos;
    s.boot = ReadTree(root_.Host(mounted ? "/tmp/bootmnt" : "/.emu/fs/dev/vornboot2"));
    s.boot["/dev/vornboot2"] = root_.Read("/dev/vornboot2");
  }
  s.volume = ReadTree(root_.Host("/volume1"), {"upd@te", "vornb@ckup"});
  s.patch = ReadTree(root_.Host(kPatchDir), {"b@ckup", "vornb@ckup"});
  return s;
}

vxm::test::UpdaterRun FullMachine::Run(const std::vector<std::string>& args,
                                       const std::string& argv0,
                                       std::chrono::milliseconds limit) const {
  std::vector<std::string> argv{argv0};
  argv.insert(argv.end(), args.begin(), args.end());
  return vxm::test::RunProgram(VXM_UPDATER_BIN, argv,
                               {"VXM_ROOT=" + root_.path(), "VXM_CLOCK_SCALE=0"}, limit);
}

std::string FullMachine::Incomplete() const {
  std::string why;
  if (VLIBCCksumCheckDir("/volume1") != 0) why += "volume check fails; ";
  if (!root_.Exists("/volume1/VornUpgrade.tar.gz") && !root_.Exists("/volume1/VornUpgrade.tar"))
    why += "no archive; ";
  if (!root_.Exists("/volume1/VornUpgradePackages/a.spk")) why += "no packages; ";
  if (layout_ == BootLayout::kBootPartition) {
    if (root_.Read("/.emu/fs/dev/vornboot2/zImage") != kernel_) why += "old kernel; ";
    if (VLIBCCksumCheckDir("/.emu/fs/dev/vornboot2") != 0) why += "boot partition check fails; ";
    return why;
  }
  if (root_.Read("/dev/mtd1").substr(0, kernel_.size()) != kernel_) why += "old kernel; ";
  const std::string dir = root_.Read("/dev/mtd5");
  uint32_t end = 0;
  for (int i = 0; i < 6; ++i) {
    const std::string dev = vxm::test::TemplateDevice(static_cast<size_t>(i));
    if (std::stoul(vxm::test::FlashKey(root_, dev, "size"), nullptr, 0) !=
        VORNFISRecordSize(dir.data(), i))
      why += "FIS size of " + dev + "; ";
    // The template's partitions follow each other in flash order.
    if (VORNFISRecordAddress(dir.data(), i) < end) why += "FIS entries overlap at " + dev + "; ";
    end = VORNFISRecordAddress(dir.data(), i) + VORNFISRecordSize(dir.data(), i);
    // The directory holds itself.
    const uint32_t datalen = VORNFISRecordDataLength(dir.data(), i);
    if (i != 1 && i != 5 &&
        root_.Read(dev).substr(0, datalen) != std::string(datalen, static_cast<char>('a' + i)))
      why += "data of " + dev + "; ";
  }
  if (VORNFISRecordDataLength(dir.data(), 1) != kernel_.size()) why += "FIS kernel length; ";
  return why;
}

namespace {

// The wrapper in a tool's place. The updater is the outermost process of
// that name above the call (xz runs under its decompressing child).
std::string Wrapper(const std::string& real) {
  std::string text = R"sh(#!/bin/sh
emu="$VXM_ROOT/.emu"
read at after stage holding < "$emu/staging_kill"
case $(cat "$VXM_ROOT/tmp/update.progress" 2>/dev/null) in "$stage":*) ;; *) exec REAL "$@";; esac
echo "$0 $*" >> "$emu/staging_calls"
hit=0
if [ -n "$holding" ]; then
  case "$0 $*" in *"$holding"*) hit=1;; esac
elif [ "$(wc -l < "$emu/staging_calls")" = "$at" ]; then
  hit=1
fi
[ $hit = 1 ] || exec REAL "$@"
echo "0 0 $stage" > "$emu/staging_kill"
rc=1
[ "$after" = 1 ] && { REAL "$@"; rc=$?; }
p=$PPID
while [ "$(cat /proc/$p/comm)" != updater ]; do
  p=$(cut -d' ' -f4 /proc/$p/stat)
  [ "$p" -gt 1 ] || exit $rc
done
while q=$(cut -d' ' -f4 /proc/$p/stat) && [ "$(cat /proc/$q/comm)" = updater ]; do p=$q; done
kill -KILL $p
exit $rc
)sh";
  for (size_t at; (at = text.find("REAL")) != std::string::npos;) text.replace(at, 4, real);
  return text;
}

}  // namespace

void FullMachine::KillAtCall(char stage, int killAt, bool afterTool,
                             const std::string& holding) const {
  root_.Write("/.emu/staging_kill", std::to_string(killAt) + " " + (afterTool ? "1" : "0") + " " +
                                        stage + " " + holding + "\n");
  if (wrapped_) return;
  wrapped_ = true;
  for (const char* folder : {"/bin", "/sbin", "/usr/bin", "/usr/sbin", "/usr/vorn/sbin"}) {
    std::error_code ec;
    std::vector<fs::path> tools;
    for (const auto& e : fs::directory_iterator(root_.Host(folder), ec)) {
      const std::string name = e.path().filename();
      if (!name.ends_with(".stub-out")) tools.push_back(e.path());
    }
    for (const fs::path& tool : tools) {
      const std::string platform = std::string(folder) + "/" + tool.filename().string();
      // A copy, never the host's tool itself.
      const std::string real = root_.Host("/.emu/real" + platform);
      fs::create_directories(fs::path(real).parent_path());
      fs::copy_file(fs::canonical(tool), real, fs::copy_options::overwrite_existing);
      fs::permissions(real, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
      fs::remove(tool);
      root_.Write(platform, Wrapper("'" + real + "'"), 0755);
    }
  }
}

std::vector<std::string> FullMachine::StagingCalls() const {
  std::vector<std::string> calls;
  std::istringstream in(root_.Read("/.emu/staging_calls"));
  for (std::string line; std::getline(in, line);) calls.push_back(line);
  return calls;
}

void FullMachine::AwaitRunLock() const {
  int lock = -1;
  EXPECT_EQ(VLIBCFileLockTimeByFile("/var/run/vornupdate.lock", 1, 10, &lock), 1);
  if (lock >= 0) VLIBCFileUnlockByFile(lock);
}

std::string FullMachine::Record() const {
  const std::string r = root_.Read("/tmp/update.progress");
  const size_t first = r.find(':');
  const size_t second = first == std::string::npos ? first : r.find(':', first + 1);
  return second == std::string::npos ? r : r.substr(0, second + 1);
}

}  // namespace updt_test
