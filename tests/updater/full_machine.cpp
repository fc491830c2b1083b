#include "updater/full_machine.h"

#include <gtest/gtest.h>
#include <sys/ipc.h>
#include <sys/sem.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "platform/sys.h"
#include "support/cksum.h"
#include "support/flash.h"
#include "updater/machine.h"
#include "updater/staging_fixture.h"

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
    s.boot = ReadTree(root_.Host("/.emu/fs/dev/vornboot2"));
    s.boot["/dev/vornboot2"] = root_.Read("/dev/vornboot2");
  }
  s.volume = ReadTree(root_.Host("/volume1"), {"upd@te", "vornb@ckup"});
  s.patch = ReadTree(root_.Host(kPatchDir), {"b@ckup", "vornb@ckup"});
  return s;
}

vxm::test::UpdaterRun FullMachine::Run(const std::vector<std::string>& args,
                                       const std::string& argv0) const {
  std::vector<std::string> argv{argv0};
  argv.insert(argv.end(), args.begin(), args.end());
  return vxm::test::RunProgram(VXM_UPDATER_BIN, argv,
                               {"VXM_ROOT=" + root_.path(), "VXM_CLOCK_SCALE=0"});
}

std::string FullMachine::Record() const {
  const std::string r = root_.Read("/tmp/update.progress");
  const size_t first = r.find(':');
  const size_t second = first == std::string::npos ? first : r.find(':', first + 1);
  return second == std::string::npos ? r : r.substr(0, second + 1);
}

}  // namespace updt_test
