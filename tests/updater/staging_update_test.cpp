// The updater binary staging a patch on the sample machine: the full
// update, -x and the move/extract threshold, -r, and a failure at each
// step of the analysis and the staging.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/root.h"
#include "support/cksum.h"
#include "support/root.h"
#include "updater/machine.h"
#include "updater/staging_fixture.h"
#include "vlibc/cksum.h"

namespace {

using updt_test::HasLine;
using updt_test::kPatchDir;
using updt_test::ProgressPipe;
using vxm::test::RunUpdater;
using vxm::test::TestRoot;

constexpr const char* kSuccess =
    "Congratulations!! The update has been completed!! Do configupdate when next bootup.";
// The patch's four extract sizes add up to 622000 KB.
constexpr long long kDecompressNeedKB = 622000 + 10240;

std::string InPatch(const std::string& name) { return std::string(kPatchDir) + "/" + name; }

// The sample machine with a system partition that takes the patch, a
// patch with its system archive and side archives, and the tools.
struct Machine {
  TestRoot root;
  explicit Machine(long long volumeFreeKB = 4 << 20) {
    updt_test::MakeMachine(root);
    updt_test::StubSfdisk(root, {{1, {2048, 4980480}}, {3, {100, 1}}});
    for (const char* t : {"/bin/mv", "/bin/mkdir", "/usr/bin/xz"}) root.LinkTool(t);
    vxm::test::StubCksum(root);
    updt_test::StubMountTools(root);
    root.Mkdir("/tmpRoot");
    root.AddStatfs("/tmpRoot", "ext4", 4096, 1 << 20, 1 << 19, 1 << 19);
    root.AddStatfs("/volume1", "btrfs", 1024, volumeFreeKB * 2, volumeFreeKB, volumeFreeKB);
    updt_test::WriteSystemArchive(root, kPatchDir, "system archive\n");
    root.Write(InPatch("packages/a.spk"), "package");
    root.Write(InPatch("indexdb.txz"), "index");
    root.Write(InPatch("checksum.vorn"),
               "1 10 VERSION 11 12\n2 0 noflashupdate 0 2767\n3 6 hda1.tgz 7 8\n");
  }
  bool Staged(const std::string& name) const { return root.Exists("/volume1/" + name); }
  bool NothingStaged() const {
    for (const char* n : {"VornUpgrade.tar", "VornUpgrade.tar.gz", "checksum.vorn"})
      if (Staged(n)) return false;
    return true;
  }
  std::string Log() const { return root.Read("/var/log/vornupdate.log"); }
};

TEST(StagingUpdate, FullUpdateMovesTheArchive) {
  Machine m(kDecompressNeedKB - 1);
  ProgressPipe progress(m.root);
  auto run = RunUpdater(m.root, {"-v", "/volume1"});
  EXPECT_EQ(run.rc, 0) << run.err;
  EXPECT_EQ(progress.Records(), "C:0:      C:70:      C:100:      R:0:      R:0:      ");
  EXPECT_TRUE(m.Staged("VornUpgrade.tar.gz"));
  EXPECT_FALSE(m.root.Exists(InPatch("hda1.tgz")));
  EXPECT_EQ(m.root.Read("/volume1/VornUpgradePackages/a.spk"), "package");
  EXPECT_EQ(m.root.Read("/volume1/VornUpgradeIndexdb.txz"), "index");
  EXPECT_EQ(VLIBCCksumCheckDir("/volume1"), 0);
  EXPECT_TRUE(HasLine(m.root, "Require 632240 KB > free space 632239 KB"));
  // The recovery copy was made and the root partition let go again.
  const std::string copy = m.root.Read("/tmpRoot/.vorn/patch/checksum.vorn");
  EXPECT_EQ(copy.size(), std::string("1 10 VERSION 11 12\n2 0 noflashupdate 0 2767\n").size());
  EXPECT_NE(copy.find("1 10 VERSION 11 12\n"), std::string::npos);
  EXPECT_NE(copy.find("2 0 noflashupdate 0 2767\n"), std::string::npos);
  EXPECT_EQ(m.root.Read("/proc/mounts").find("/tmpRoot"), std::string::npos);
  EXPECT_NE(m.Log().find(std::string("\t") + kSuccess + "\n"), std::string::npos);
}

// Every path under the root, the emulation's own files left out.
std::set<std::string> PathsOf(const TestRoot& root) {
  std::set<std::string> paths;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root.path()))
    if (std::string p = vxm::PlatformPath(e.path().string()); p.rfind("/.emu", 0) != 0)
      paths.insert(p);
  return paths;
}

TEST(StagingUpdate, CreatesNothingWritableByOthersUnderAnOpenUmask) {
  Machine m(kDecompressNeedKB - 1);
  ProgressPipe progress(m.root);
  const std::set<std::string> before = PathsOf(m.root);
  const mode_t mask = ::umask(0);
  auto run = RunUpdater(m.root, {"-v", "/volume1"});
  ::umask(mask);
  ASSERT_EQ(run.rc, 0) << run.err;
  std::set<std::string> created;
  for (const std::string& p : PathsOf(m.root))
    if (!before.count(p)) created.insert(p);
  for (const char* p :
       {"/tmpRoot/.vorn", "/tmpRoot/.vorn/patch/checksum.vorn", "/tmp/checksum.vorn.recover",
        "/volume1/checksum.vorn", "/var/log/vornupdate.log"})
    EXPECT_TRUE(created.count(p)) << p;
  for (const std::string& p : created) {
    struct stat st;
    ASSERT_EQ(::lstat(m.root.Host(p).c_str(), &st), 0) << p;
    if (!S_ISLNK(st.st_mode)) {
      EXPECT_EQ(st.st_mode & 022, 0u) << p;
    }
  }
}

TEST(StagingUpdate, DecompressesWithRoomOrWhenAsked) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    long long freeKB;
  };
  const Case cases[] = {
      {"room for the unpacked archive", {"-v", "/volume1"}, kDecompressNeedKB},
      {"-x on a small volume", {"-v", "/volume1", "-x"}, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m(c.freeKB);
    ProgressPipe progress(m.root);
    auto run = RunUpdater(m.root, c.args);
    EXPECT_EQ(run.rc, 0) << run.err;
    std::string records = progress.Records();
    EXPECT_TRUE(records.starts_with("C:0:      ")) << records;
    EXPECT_TRUE(records.ends_with("C:70:      C:100:      R:0:      R:0:      ")) << records;
    EXPECT_EQ(m.root.Read("/volume1/VornUpgrade.tar"), "system archive\n");
    EXPECT_FALSE(m.Staged("VornUpgrade.tar.gz"));
    EXPECT_EQ(VLIBCCksumCheckDir("/volume1"), 0);
    EXPECT_TRUE(HasLine(m.root, "Decompress hda1.tgz to VornUpgrade.tar"));
    EXPECT_TRUE(HasLine(m.root, kSuccess));
  }
}

TEST(StagingUpdate, SmallUpdateStagesNoArchive) {
  Machine m;
  m.root.Write(InPatch("sas_fw_upgrade_tool/fw.bin"), "fw");
  auto run = RunUpdater(m.root, {"-r", "/volume1"});
  EXPECT_EQ(run.rc, 0) << run.err;
  EXPECT_TRUE(m.NothingStaged());
  EXPECT_TRUE(m.root.Exists(InPatch("hda1.tgz")));
  EXPECT_EQ(m.root.Read("/volume1/sas_fw_upgrade_tool/fw.bin"), "fw");
  EXPECT_TRUE(m.root.StubCalls("/sbin/sfdisk").empty());  // no space check
  EXPECT_TRUE(HasLine(m.root, kSuccess));
}

TEST(StagingUpdate, FailureAtEachStep) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::function<void(const TestRoot&)> setup;
    int rc;
    const char* progress;
    const char* line;
    const char* message;
  };
  const char* kSysMsg = updt_test::kSystemVolumeMessage;
  const Case cases[] = {
      {"system volume too small",
       {"-v", "/volume1"},
       [](const TestRoot& r) {
         updt_test::StubSfdisk(r, {{1, {2048, 844479}}, {3, {100, 1}}});
       },
       16,
       "A:-16:      ",
       "System Partition is not sufficient. (422239 < 422240)",
       kSysMsg},
      {"archive missing after the move",
       {"-v", "/volume1"},
       [](const TestRoot& r) { r.StubTool("/bin/mv", 0); },
       26,
       "C:-26:      ",
       "/volume1/VornUpgrade.tar.gz not exists!",
       nullptr},
      {"xz failing",
       {"-v", "/volume1", "-x"},
       [](const TestRoot& r) { r.StubTool("/usr/bin/xz", 1); },
       26,
       "C:-26:      ",
       "UPDTExecute(/usr/bin/xz -cd /volume1/upd@te/hda1.tgz > /volume1/VornUpgrade.tar) fail.",
       nullptr},
      {"cksum failing",
       {"-v", "/volume1"},
       [](const TestRoot& r) { r.StubTool(VLIBC_CKSUM_TOOL, 1); },
       26,
       "C:-26:      ",
       "Failed to write checksum of /volume1/VornUpgrade.tar.gz under /volume1",
       nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m(10);
    c.setup(m.root);
    auto run = RunUpdater(m.root, c.args);
    EXPECT_EQ(run.rc, c.rc) << run.err;
    EXPECT_EQ(m.root.Read("/tmp/update.progress"), c.progress);
    EXPECT_TRUE(HasLine(m.root, c.line));
    if (c.message) {
      EXPECT_EQ(m.root.Read("/tmp/update.message"), c.message);
    }
    EXPECT_NE(
        m.Log().find("\tFailed to accomplish the update! (errno = " + std::to_string(c.rc) + ")\n"),
        std::string::npos);
    EXPECT_TRUE(m.NothingStaged());
    if (c.rc == 26) {
      EXPECT_TRUE(HasLine(m.root, "Fail to move/extract hda1 and packages!!"));
    }
  }
}

}  // namespace
