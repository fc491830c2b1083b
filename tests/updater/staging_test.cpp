#include "updater/staging.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "support/cksum.h"
#include "support/root.h"
#include "updater/staging_fixture.h"
#include "updater/updater.h"
#include "updater/updater_globals.h"
#include "updater/updt_cmd.h"
#include "vlibc/cksum.h"

namespace {

using vxm::test::Contains;
using vxm::test::TestRoot;

constexpr const char* kPatch = "/volume1/upd@te";
constexpr const char* kSystemText = "the new system, unpacked\n";

// A volume with a patch folder, the tools the staging runs and an xz
// archive as hda1.tgz.
struct Staging {
  TestRoot root;
  explicit Staging(long long freeKB = 1 << 20) {
    UPDTResetSettings();
    std::strcpy(gszPatchDir, kPatch);
    std::strcpy(gszVolumePath, "/volume1");
    for (const char* t : {"/bin/mv", "/bin/rm", "/bin/mkdir", "/usr/bin/xz"}) root.LinkTool(t);
    vxm::test::StubCksum(root);
    root.AddStatfs("/volume1", "btrfs", 1024, freeKB * 2, freeKB, freeKB);
    updt_test::WriteSystemArchive(root, kPatch, kSystemText);
  }
  ~Staging() { UPDTResetSettings(); }
  bool Has(const std::string& name) const { return root.Exists("/volume1/" + name); }
  bool NothingStaged() const {
    return !Has("VornUpgrade.tar") && !Has("VornUpgrade.tar.gz") && !Has("checksum.vorn");
  }
};

UPDTPatchVersion Sizes(int64_t a, int64_t b, int64_t c, int64_t d) {
  UPDTPatchVersion p{};
  p.extractsize = a;
  p.packageextractsize = b;
  p.indexdbextractsize = c;
  p.vornhdpackimgextractsize = d;
  return p;
}

std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> w;
  std::string s;
  while (in >> s) w.push_back(s);
  return w;
}

TEST(MoveExtractPatch, MoveOrDecompressByFreeSpace) {
  struct Case {
    const char* name;
    UPDTPatchVersion patch;
    long long freeKB;
    int extract;
    bool decompressed;
    const char* line;  // logged, or nullptr
  };
  const Case cases[] = {
      {"room to spare", Sizes(2000000, 800000, 150000, 50000), 3020000, 0, true, nullptr},
      {"exactly the margin", Sizes(2000000, 800000, 150000, 50000), 3010240, 0, true, nullptr},
      {"one short", Sizes(2000000, 800000, 150000, 50000), 3010000, 0, false,
       "Require 3010240 KB > free space 3010000 KB"},
      {"-x on a small volume", Sizes(2000000, 0, 0, 0), 10, 1, true, nullptr},
      {"no sizes", Sizes(0, 0, 0, 0), 3020000, 0, false, "Bad parameters 0"},
      {"sizes that overflow", Sizes(INT64_MAX, INT64_MAX, 1, 1), 3020000, 0, false,
       "Bad parameters 9223372036854775807"},
      {"sum at the top", Sizes(INT64_MAX - 100, 0, 0, 0), 3020000, 0, false,
       "Bad parameters 9223372036854775707"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Staging s(c.freeKB);
    ASSERT_EQ(UPDTMoveExtractPatch(&c.patch, c.extract), 0)
        << ::testing::PrintToString(s.root.SyslogLines());
    const std::string archive = c.decompressed ? "VornUpgrade.tar" : "VornUpgrade.tar.gz";
    EXPECT_TRUE(s.Has(archive));
    EXPECT_FALSE(s.Has(c.decompressed ? "VornUpgrade.tar.gz" : "VornUpgrade.tar"));
    if (c.decompressed) {
      EXPECT_EQ(s.root.Read("/volume1/VornUpgrade.tar"), kSystemText);
      EXPECT_TRUE(s.root.Exists(std::string(kPatch) + "/hda1.tgz"));
    } else {
      EXPECT_FALSE(s.root.Exists(std::string(kPatch) + "/hda1.tgz"));
    }
    auto log = s.root.SyslogLines();
    if (c.line) {
      EXPECT_TRUE(Contains(log, c.line));
    }
    EXPECT_TRUE(Contains(log, c.decompressed ? "Decompress hda1.tgz to VornUpgrade.tar"
                                             : "Move hda1.tgz to VornUpgrade.tar.gz"));
    EXPECT_TRUE(Contains(log, "checksum of /volume1/" + archive + " is written"));
    // One line: CRC, bytes, the archive's own name, position, sample; the
    // folder check agrees with it.
    std::string list = s.root.Read("/volume1/checksum.vorn");
    EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 1);
    auto w = Words(list);
    ASSERT_EQ(w.size(), 5u);
    EXPECT_EQ(w[2], archive);
    EXPECT_EQ(VLIBCCksumCheckDir("/volume1"), 0);
    EXPECT_EQ(s.root.Read("/tmp/update.progress").substr(0, 5), "C:70:");
  }
}

// The wait for xz ends with xz, not at the next whole second.
TEST(MoveExtractPatch, DecompressionEndsWithTheChild) {
  Staging s;
  UPDTPatchVersion p = Sizes(100, 0, 0, 0);
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(UPDTMoveExtractPatch(&p, 1), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(800));
  EXPECT_EQ(s.root.Read("/volume1/VornUpgrade.tar"), kSystemText);
}

TEST(MoveExtractPatch, SideArchivesAlone) {
  Staging s;
  s.root.Remove(std::string(kPatch) + "/hda1.tgz");
  s.root.Write(std::string(kPatch) + "/packages/a.spk", "a");
  s.root.Write(std::string(kPatch) + "/indexdb.txz", "i");
  s.root.Write(std::string(kPatch) + "/vornhdpack_img.txz", "h");
  s.root.Write(std::string(kPatch) + "/sas_fw_upgrade_tool/new.bin", "new");
  s.root.Write("/volume1/sas_fw_upgrade_tool/stale.bin", "old");
  UPDTPatchVersion p = Sizes(10, 10, 10, 10);
  ASSERT_EQ(UPDTMoveExtractPatch(&p, 0), 0);
  EXPECT_EQ(s.root.Read("/volume1/VornUpgradePackages/a.spk"), "a");
  EXPECT_EQ(s.root.Read("/volume1/VornUpgradeIndexdb.txz"), "i");
  EXPECT_EQ(s.root.Read("/volume1/VornUpgradeVornhdpackImg.txz"), "h");
  // Replaced, not merged.
  EXPECT_EQ(s.root.Read("/volume1/sas_fw_upgrade_tool/new.bin"), "new");
  EXPECT_FALSE(s.Has("sas_fw_upgrade_tool/stale.bin"));
  EXPECT_TRUE(s.NothingStaged());
}

TEST(MoveExtractPatch, FailuresLeaveNothingStaged) {
  struct Case {
    const char* name;
    long long freeKB;  // 10: the archive is moved
    std::function<void(const TestRoot&)> setup;
    const char* line;
  };
  const Case cases[] = {
      {"xz fails", 1 << 22, [](const TestRoot& r) { r.StubTool("/usr/bin/xz", 3); },
       "failed to execute cmd=[/usr/bin/xz -cd /volume1/upd@te/hda1.tgz > "
       "/volume1/VornUpgrade.tar], ret = 3"},
      {"xz killed by a signal", 1 << 22,
       [](const TestRoot& r) {
         r.StubTool("/usr/bin/xz", {"partial", 0, "kill -KILL $$"});
       },
       "UPDTExecute(/usr/bin/xz -cd /volume1/upd@te/hda1.tgz > /volume1/VornUpgrade.tar) fail."},
      {"decompressing child killed by a signal", 1 << 22,
       [](const TestRoot& r) {
         r.StubTool("/usr/bin/xz", {"", 0, "kill -KILL $PPID"});
       },
       nullptr},
      {"mv fails", 10, [](const TestRoot& r) { r.StubTool("/bin/mv", 1); },
       "UPDTExecute(/bin/mv -f /volume1/upd@te/hda1.tgz /volume1/VornUpgrade.tar.gz) fail."},
      {"archive missing after the move", 10, [](const TestRoot& r) { r.StubTool("/bin/mv", 0); },
       "/volume1/VornUpgrade.tar.gz not exists!"},
      {"cksum fails", 1 << 22, [](const TestRoot& r) { r.StubTool(VLIBC_CKSUM_TOOL, 1); },
       "cksum popen failed!"},
      // The archive has gone to the volume when these fail.
      {"mv moves and fails", 10,
       [](const TestRoot& r) {
         r.StubTool("/bin/mv", {"", 0, "mv \"$@\"; exit 1"});
       },
       "/volume1/VornUpgrade.tar.gz moved back to /volume1/upd@te/hda1.tgz"},
      {"cksum fails after the move", 10, [](const TestRoot& r) { r.StubTool(VLIBC_CKSUM_TOOL, 1); },
       "/volume1/VornUpgrade.tar.gz moved back to /volume1/upd@te/hda1.tgz"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Staging s(c.freeKB);
    // Leftovers of an earlier run go as well.
    s.root.Write("/volume1/checksum.vorn", "old line\n");
    const std::string archive = s.root.Read(std::string(kPatch) + "/hda1.tgz");
    c.setup(s.root);
    UPDTPatchVersion p = Sizes(100, 0, 0, 0);
    EXPECT_EQ(UPDTMoveExtractPatch(&p, 0), -1);
    // Nothing lost: the patch can be staged again.
    EXPECT_EQ(s.root.Read(std::string(kPatch) + "/hda1.tgz"), archive);
    auto log = s.root.SyslogLines();
    if (c.line) {
      EXPECT_TRUE(Contains(log, c.line));
    }
    EXPECT_FALSE(Contains(log, "is written"));
    EXPECT_TRUE(s.NothingStaged());
    EXPECT_FALSE(s.root.Read("/tmp/update.progress").starts_with("C:70"));
  }
}

// A run ended while staging (killed, or the power lost) leaves the
// patch without hda1.tgz; what it staged counts only with its line.
TEST(MoveExtractPatch, RerunOverAnUnfinishedStaging) {
  enum class Ends { kStaged, kBackInPatch, kKeptUnlisted };
  struct Case {
    const char* name;
    const char* archive;  // left on the volume
    bool whole;           // the xz archive, else bytes that are none
    const char* list;     // the volume's checksum.vorn, nullptr: none
    int rc;
    Ends ends;
    const char* line;
  };
  const Case cases[] = {
      {"moved, no list", "VornUpgrade.tar.gz", true, nullptr, 0, Ends::kStaged,
       "/volume1/upd@te/hda1.tgz is gone and /volume1/VornUpgrade.tar.gz has no checksum"},
      {"moved, damaged, no list", "VornUpgrade.tar.gz", false, nullptr, -1, Ends::kBackInPatch,
       "/volume1/VornUpgrade.tar.gz fails its integrity test"},
      {"moved, an old list", "VornUpgrade.tar.gz", true, "1 2 VornUpgrade.tar 3 4\n", 0,
       Ends::kStaged, "is written"},
      {"half decompressed, an old list", "VornUpgrade.tar", false, "1 2 VornUpgrade.tar.gz 3 4\n",
       -1, Ends::kKeptUnlisted, "the patch must be unpacked again"},
      {"staged with its line", "VornUpgrade.tar", false, "", 0, Ends::kStaged, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Staging s;
    const std::string hda1 = std::string(kPatch) + "/hda1.tgz";
    const std::string bytes = c.whole ? s.root.Read(hda1) : std::string("staged");
    s.root.Remove(hda1);
    s.root.Write(std::string(kPatch) + "/packages/a.spk", "a");
    s.root.Write(std::string("/volume1/") + c.archive, bytes);
    if (c.list && c.list[0]) {
      s.root.Write("/volume1/checksum.vorn", c.list);
    } else if (c.list) {
      vxm::test::WriteChecksumList(s.root, "/volume1", {c.archive});
    }
    UPDTPatchVersion p = Sizes(10, 10, 10, 10);
    EXPECT_EQ(UPDTMoveExtractPatch(&p, 0), c.rc);
    if (c.line) {
      EXPECT_TRUE(Contains(s.root.SyslogLines(), c.line));
    }
    switch (c.ends) {
      case Ends::kStaged:
        EXPECT_EQ(VLIBCCksumCheckDir("/volume1"), 0);
        EXPECT_EQ(s.root.Read(std::string("/volume1/") + c.archive), bytes);
        EXPECT_EQ(s.root.Read("/volume1/VornUpgradePackages/a.spk"), "a");
        break;
      case Ends::kBackInPatch:
        EXPECT_EQ(s.root.Read(hda1), bytes);
        EXPECT_TRUE(s.NothingStaged());
        break;
      case Ends::kKeptUnlisted:
        // No copy of it is left elsewhere: it stays, and nothing names it.
        EXPECT_EQ(s.root.Read(std::string("/volume1/") + c.archive), bytes);
        EXPECT_FALSE(s.Has("checksum.vorn"));
        EXPECT_EQ(s.root.Read("/tmp/update.message"),
                  "extramsg=\"The patch must be unpacked again.\"\n");
        break;
    }
    if (c.rc != 0) {
      EXPECT_FALSE(s.Has("VornUpgradePackages"));
      EXPECT_EQ(s.root.Read(std::string(kPatch) + "/packages/a.spk"), "a");
    }
  }
}

// The clean-up removes a staged file only while the patch holds its source;
// else the file is the only copy and goes back, or stays where it is.
TEST(CleanUpgradeFiles, NeverTheOnlyCopy) {
  struct Case {
    const char* name;
    const char* staged;  // on the volume
    const char* source;  // in the patch
    bool sourceThere;
    bool patchGone;      // the patch folder cannot take it back
    const char* endsAt;  // nullptr: removed
  };
  const std::string patch = kPatch;
  const Case cases[] = {
      {"moved archive, hda1.tgz gone", "VornUpgrade.tar.gz", "hda1.tgz", false, false,
       "/volume1/upd@te/hda1.tgz"},
      {"moved archive beside hda1.tgz", "VornUpgrade.tar.gz", "hda1.tgz", true, false, nullptr},
      {"moved archive that cannot go back", "VornUpgrade.tar.gz", "hda1.tgz", false, true,
       "/volume1/VornUpgrade.tar.gz"},
      {"decompressed archive, hda1.tgz gone", "VornUpgrade.tar", "hda1.tgz", false, false,
       "/volume1/VornUpgrade.tar"},
      {"decompressed archive beside hda1.tgz", "VornUpgrade.tar", "hda1.tgz", true, false, nullptr},
      {"moved index, its source gone", "VornUpgradeIndexdb.txz", "indexdb.txz", false, false,
       "/volume1/upd@te/indexdb.txz"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Staging s;
    s.root.Remove(patch + "/hda1.tgz");
    if (c.sourceThere) s.root.Write(patch + "/" + c.source, "source");
    if (c.patchGone) s.root.Remove(patch);
    s.root.Write(std::string("/volume1/") + c.staged, "staged");
    s.root.Write("/volume1/checksum.vorn", "a line\n");
    UPDTCleanUpgradeFiles();
    EXPECT_FALSE(s.Has("checksum.vorn"));
    if (c.sourceThere) {
      EXPECT_EQ(s.root.Read(patch + "/" + c.source), "source");
    }
    if (!c.endsAt) {
      EXPECT_FALSE(s.Has(c.staged));
      continue;
    }
    EXPECT_EQ(s.root.Read(c.endsAt), "staged");
    EXPECT_EQ(s.Has(c.staged), std::string(c.endsAt) == std::string("/volume1/") + c.staged);
  }
}

// Links planted at the staged names: nothing outside the volume is
// written or receives the packages, and the staging is whole.
TEST(MoveExtractPatch, PlantedLinksAtTheStagedNames) {
  struct Case {
    const char* name;
    const char* at;  // on the volume
    bool toFolder;   // the link names /srv/outside, else /etc/outside
    bool hard;
    long long freeKB;  // 10: the archive is moved
  };
  const Case cases[] = {
      {"symbolic link as the unpacked archive", "VornUpgrade.tar", false, false, 1 << 22},
      {"hard link as the unpacked archive", "VornUpgrade.tar", false, true, 1 << 22},
      {"symbolic link as the list", "checksum.vorn", false, false, 1 << 22},
      {"hard link as the list", "checksum.vorn", false, true, 10},
      {"folder link as the moved archive", "VornUpgrade.tar.gz", true, false, 10},
      {"folder link as the packages", "VornUpgradePackages", true, false, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Staging s(c.freeKB);
    s.root.Write(std::string(kPatch) + "/packages/a.spk", "a");
    s.root.Write("/etc/outside", "outside");
    s.root.Mkdir("/srv/outside");
    const std::string target = s.root.Host(c.toFolder ? "/srv/outside" : "/etc/outside");
    const std::string at = s.root.Host(std::string("/volume1/") + c.at);
    ASSERT_EQ(c.hard ? ::link(target.c_str(), at.c_str()) : ::symlink(target.c_str(), at.c_str()),
              0);
    UPDTPatchVersion p = Sizes(100, 0, 0, 0);
    EXPECT_EQ(UPDTMoveExtractPatch(&p, 0), 0);
    EXPECT_EQ(s.root.Read("/etc/outside"), "outside");
    EXPECT_TRUE(std::filesystem::is_empty(s.root.Host("/srv/outside")));
    EXPECT_FALSE(std::filesystem::is_symlink(at));
    EXPECT_EQ(VLIBCCksumCheckDir("/volume1"), 0);
    EXPECT_EQ(s.root.Read("/volume1/VornUpgradePackages/a.spk"), "a");
  }
}

TEST(StagingUtilities, ExecuteMoveAndUmount) {
  TestRoot root;
  UPDTResetSettings();
  root.StubTool("/bin/tool", 3);
  root.StubTool("/bin/ok", 0);
  root.StubTool("/bin/killed", {"", 0, "kill -KILL $$"});
  EXPECT_EQ(UPDTExecute({"/bin/ok", "-a", "b"}), 0);
  EXPECT_EQ(UPDTExecute({"/bin/tool", "-x"}), -1);
  EXPECT_TRUE(Contains(root.SyslogLines(), "failed to execute cmd=[/bin/tool -x], ret = 3"));
  EXPECT_EQ(UPDTExecute({"/bin/killed"}), -1);
  EXPECT_EQ(UPDTExecute({}), -1);

  root.StubTool("/bin/mv", 1);
  EXPECT_EQ(UPDTMoveFile("/a", "/b"), -1);
  EXPECT_TRUE(Contains(root.SyslogLines(), "mv /a /b failed"));
  EXPECT_EQ(root.StubCalls("/bin/mv")[0],
            (std::vector<std::string>{"-f", root.Host("/a"), root.Host("/b")}));

  root.StubTool("/bin/umount", 4);
  EXPECT_EQ(UPDTUmount("/tmpRoot"), 4);
  gblNetworkInstall = 1;
  EXPECT_EQ(UPDTUmount("/tmpRoot"), 4);
  auto calls = root.StubCalls("/bin/umount");
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0], (std::vector<std::string>{"-R", root.Host("/tmpRoot")}));
  EXPECT_EQ(calls[1], (std::vector<std::string>{"-f", root.Host("/tmpRoot")}));
  UPDTResetSettings();
}

TEST(StagingUtilities, FileCksumGet) {
  struct Case {
    const char* output;
    int rc;
    const char* crc;
    const char* size;
  };
  const Case cases[] = {
      {"4294967295 1048576 /x\n", 0, "4294967295", "1048576"},
      {"", -1, "", ""},
      {"123\n", -1, "123", ""},
      {"12345678901234567 5 /x\n", -1, "", ""},  // longer than the buffer: refused
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.output);
    TestRoot root;
    root.StubTool("/usr/bin/cksum", {c.output, 0, ""});
    char crc[16] = "", size[16] = "";
    EXPECT_EQ(UPDTFileCksumGet("/x", crc, size), c.rc);
    EXPECT_STREQ(crc, c.crc);
    EXPECT_STREQ(size, c.size);
    EXPECT_EQ(root.StubCalls("/usr/bin/cksum")[0], std::vector<std::string>{root.Host("/x")});
  }
  TestRoot root;
  char crc[16], size[16];
  EXPECT_EQ(UPDTFileCksumGet("/x", crc, size), -1);  // no tool: no words
}

TEST(StagingUtilities, MountRootPartition) {
  struct Case {
    const char* name;
    const char* mounted;  // device on /tmpRoot before, or nullptr
    int mountExit;
    int rc;
    bool mountCalled;
    const char* line;
  };
  const Case cases[] = {
      {"not mounted", nullptr, 0, 0, true, nullptr},
      {"already mounted", "/dev/md0", 0, 0, false, "already mounted. dev=/dev/md0, path=/tmpRoot"},
      {"another device there", "/dev/sdb1", 0, 0, true, nullptr},
      {"mount fails", nullptr, 32, 32, true,
       "mount root partition failed. devPath=/dev/md0, path=/tmpRoot"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestRoot root;
    root.LinkTool("/bin/mkdir");
    updt_test::StubMountTools(root, c.mountExit);
    if (c.mounted) {
      root.Mkdir("/tmpRoot");
      root.AddMount(c.mounted, "/tmpRoot", "ext4");
      root.AddStatfs("/tmpRoot", "ext4", 4096, 100, 50, 50);
    }
    EXPECT_EQ(UPDTMountRootPartition("/dev/md0"), c.rc);
    EXPECT_TRUE(root.Exists("/tmpRoot"));
    EXPECT_EQ(root.StubCalls("/bin/mount").size(), c.mountCalled ? 1u : 0u);
    if (c.mountCalled) {
      EXPECT_EQ(root.StubCalls("/bin/mount")[0],
                (std::vector<std::string>{root.Host("/dev/md0"), root.Host("/tmpRoot")}));
    }
    if (c.line) {
      EXPECT_TRUE(Contains(root.SyslogLines(), c.line));
    }
  }
}

}  // namespace
