#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/sys.h"
#include "support/cksum.h"
#include "support/root.h"
#include "updater/recovery.h"
#include "updater/staging_fixture.h"
#include "updater/sys_patch.h"
#include "updater/updater.h"
#include "vlibc/cksum.h"
#include "vlibc/conf.h"

namespace {

using vxm::test::Contains;
using vxm::test::TestRoot;

constexpr const char* kPatch = "/volume1/upd@te";

std::string P(const std::string& name) { return std::string(kPatch) + "/" + name; }

std::set<std::string> Listed(const char* dir, int slots, int* rc) {
  std::vector<char> names(static_cast<size_t>(slots) * 256);
  int count = -1;
  *rc = UPDTGetSysPatchFileNames(dir, names.data(), static_cast<int>(names.size()), &count);
  std::set<std::string> out;
  for (int i = 0; i < count; ++i) out.insert(names.data() + i * 256);
  return out;
}

TEST(SysPatchFileNames, ExclusionsAndLimits) {
  TestRoot root;
  for (const char* n : {"hda1.tgz", "indexdb.txz", "vornhdpack_img.txz", "checksum.vorn",
                        "Vornimax.sig", "updater_manutil", "createvolume", "SkipCheckPackingMatch",
                        "RedBoot.msys", "configupdate", "zImage", "rd.bin", "VERSION"})
    root.Write(P(n), "x");
  root.Write(P("sas_fw_upgrade_tool/fw.bin"), "x");
  root.Write(P("packages/a.spk"), "x");
  ::symlink("zImage", root.Host(P("link")).c_str());
  int rc = 0;
  EXPECT_EQ(Listed(kPatch, 32, &rc),
            (std::set<std::string>{"zImage", "rd.bin", "VERSION", "sas_fw_upgrade_tool"}));
  EXPECT_EQ(rc, 0);
  Listed(kPatch, 3, &rc);  // four names, three slots
  EXPECT_EQ(rc, -7);
  EXPECT_TRUE(Contains(root.SyslogLines(), "not enough space for rgszPathInfo[][]"));
  Listed("/volume1/none", 32, &rc);
  EXPECT_EQ(rc, -5);
  EXPECT_TRUE(Contains(root.SyslogLines(), "failed to open /volume1/none directory"));

  char names[256];
  int count = 9;
  EXPECT_EQ(UPDTGetSysPatchFileNames(nullptr, names, 256, &count), -1);
  EXPECT_EQ(UPDTGetSysPatchFileNames(kPatch, names, 0, &count), -1);
  EXPECT_EQ(UPDTGetSysPatchFileNames(kPatch, nullptr, 256, &count), -1);
  EXPECT_TRUE(Contains(root.SyslogLines(), "parameter cannot be NULL"));
}

TEST(SysPatchFileNames, ThirtyTwoFitThirtyThreeDoNot) {
  TestRoot root;
  for (int i = 0; i < 32; ++i) root.Write(P("f" + std::to_string(i)), "x");
  int rc = 0;
  EXPECT_EQ(Listed(kPatch, 32, &rc).size(), 32u);
  EXPECT_EQ(rc, 0);
  root.Write(P("f32"), "x");
  Listed(kPatch, 32, &rc);
  EXPECT_EQ(rc, -7);
}

// A patch folder with boot files and its checksum list, the root
// partition /dev/md0 and the tools the backup runs. The test works in the
// patch folder, as the driver does.
struct Backup {
  TestRoot root;
  int back = -1;
  Backup() {
    root.Write("/etc.defaults/vorninfo.conf", "supportraid=\"yes\"\n");
    VLIBCConfResetCache();
    for (const char* t : {"/bin/mkdir", "/bin/cp", "/bin/rm"}) root.LinkTool(t);
    updt_test::StubMountTools(root);
    root.Mkdir("/tmpRoot");
    root.AddStatfs("/tmpRoot", "ext4", 4096, 1000000, 500000, 500000);
    root.Write(P("zImage"), "kernel");
    root.Write(P("rd.bin"), "ramdisk");
    root.Write(P("sas_fw_upgrade_tool/fw.bin"), "firmware");
    root.Write(P("hda1.tgz"), "system");
    root.Write(P("checksum.vorn"),
               "111 6 zImage 9 300\n"
               "444 7 zimage.old 8 9\n"
               "555 7 zImage.bak 1 2\n"
               "222 7 rd.bin 10 301\n"
               "333 0 sas_fw_upgrade_tool 0 0\n"
               "999 6 hda1.tgz 7 7\n");
    back = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    vxm::sys::chdir(kPatch);
  }
  ~Backup() {
    if (back >= 0 && ::fchdir(back) == 0) ::close(back);
    VLIBCConfResetCache();
  }
  bool RootMounted() const {
    return root.Read("/proc/mounts").find(" /tmpRoot ") != std::string::npos;
  }
};

std::vector<std::string> SortedLines(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  std::string l;
  while (std::getline(in, l)) out.push_back(l);
  std::sort(out.begin(), out.end());
  return out;
}

TEST(SysMigrationBackup, CopiesFilesWithTheirLines) {
  Backup b;
  b.root.Write("/tmpRoot/.vorn/patch/stale", "old run");
  ASSERT_EQ(UPDTSysMigrationBackup(), 0);
  const std::string folder = "/tmpRoot/.vorn/patch";
  EXPECT_EQ(b.root.Read(folder + "/zImage"), "kernel");
  EXPECT_EQ(b.root.Read(folder + "/rd.bin"), "ramdisk");
  EXPECT_EQ(b.root.Read(folder + "/sas_fw_upgrade_tool/fw.bin"), "firmware");
  EXPECT_FALSE(b.root.Exists(folder + "/hda1.tgz"));
  EXPECT_FALSE(b.root.Exists(folder + "/stale"));
  // Whole names only: zimage.old and zImage.bak are other files.
  EXPECT_EQ(SortedLines(b.root.Read(folder + "/checksum.vorn")),
            (std::vector<std::string>{"111 6 zImage 9 300", "222 7 rd.bin 10 301",
                                      "333 0 sas_fw_upgrade_tool 0 0"}));
  EXPECT_TRUE(
      Contains(b.root.SyslogLines(),
               "successfully backup image for System Migration in path (/tmpRoot/.vorn/patch)."));
  EXPECT_FALSE(b.RootMounted());
  EXPECT_EQ(b.root.StubCalls("/bin/umount").size(), 1u);
}

// The firmware tool's folder has no sum of its own: the lines of its files
// go with it, so that the copy verifies as the patch does.
TEST(SysMigrationBackup, FolderTakesTheLinesOfItsFiles) {
  Backup b;
  vxm::test::StubCksum(b.root);
  b.root.Write(P("sas_fw_upgrade_tool/sub/b.bin"), "more firmware");
  vxm::test::WriteChecksumList(
      b.root, kPatch,
      {"zImage", "rd.bin", "sas_fw_upgrade_tool/fw.bin", "sas_fw_upgrade_tool/sub/b.bin"});
  const std::string patchList = b.root.Read(P("checksum.vorn"));
  // Neither a name that merely begins like the folder's nor a comment.
  b.root.Write(P("checksum.vorn"),
               patchList + "1 1 sas_fw_upgrade_toolx/a 1 1\n# sas_fw_upgrade_tool/\n");
  ASSERT_EQ(UPDTSysMigrationBackup(), 0);
  const std::string folder = "/tmpRoot/.vorn/patch";
  EXPECT_EQ(SortedLines(b.root.Read(folder + "/checksum.vorn")), SortedLines(patchList));
  EXPECT_EQ(VLIBCCksumCheckDir(folder.c_str()), 0);
}

// A patch file named like an option is copied as a file, not read by cp.
TEST(SysMigrationBackup, NameThatLooksLikeAnOption) {
  Backup b;
  b.root.Write(P("--help"), "odd name");
  b.root.Write(P("checksum.vorn"), b.root.Read(P("checksum.vorn")) + "777 8 --help 9 9\n");
  ASSERT_EQ(UPDTSysMigrationBackup(), 0);
  EXPECT_EQ(b.root.Read("/tmpRoot/.vorn/patch/--help"), "odd name");
}

TEST(SysMigrationBackup, Failures) {
  struct Case {
    const char* name;
    std::function<void(const TestRoot&)> setup;
    const char* line;
    bool mountCalled;
  };
  const Case cases[] = {
      {"a file without its line",
       [](const TestRoot& r) { r.Write(P("checksum.vorn"), "111 6 zImage 9 300\n"); },
       "failed to get checksum, file(rd.bin), Error[1]", true},
      {"a line that differs in case only",
       [](const TestRoot& r) {
         r.Write(P("checksum.vorn"),
                 "111 6 zimage 9 300\n222 7 rd.bin 10 301\n333 0 sas_fw_upgrade_tool 0 0\n");
       },
       "failed to get checksum, file(zImage), Error[1]", true},
      {"no checksum list", [](const TestRoot& r) { r.Remove(P("checksum.vorn")); }, "Error[2]",
       true},
      {"nothing to back up",
       [](const TestRoot& r) {
         for (const char* n : {"zImage", "rd.bin", "sas_fw_upgrade_tool"}) r.Remove(P(n));
       },
       "failed to update recover patch checksum", true},
      {"no room",
       [](const TestRoot& r) { r.Write("/.emu/statfs", "/tmpRoot ext4 4096 1000 0 0\n"); },
       "not enough space for backup vorn image.", true},
      {"root partition cannot be mounted",
       [](const TestRoot& r) { updt_test::StubMountTools(r, 32); },
       "fail to mount root partition at /tmpRoot", true},
      {"too many files",
       [](const TestRoot& r) {
         for (int i = 0; i < 31; ++i) r.Write(P("f" + std::to_string(i)), "x");
       },
       "fail to get system patch file names", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Backup b;
    c.setup(b.root);
    EXPECT_EQ(UPDTSysMigrationBackup(), -1);
    auto log = b.root.SyslogLines();
    EXPECT_TRUE(Contains(log, c.line));
    EXPECT_EQ(b.root.StubCalls("/bin/mount").size(), c.mountCalled ? 1u : 0u);
    // Unmounted on every path, also before the mount.
    EXPECT_EQ(b.root.StubCalls("/bin/umount").size(), 1u);
    EXPECT_FALSE(b.RootMounted());
    EXPECT_FALSE(Contains(log, "successfully backup image"));
  }
}

// Say by a run that was cut off: it is used and then unmounted.
TEST(SysMigrationBackup, MountFoundInPlaceGoes) {
  for (bool fail : {false, true}) {
    SCOPED_TRACE(fail ? "failed copy" : "copy");
    Backup b;
    b.root.AddMount("/dev/md0", "/tmpRoot", "ext4");
    if (fail) b.root.Remove(P("checksum.vorn"));
    EXPECT_EQ(UPDTSysMigrationBackup(), fail ? -1 : 0);
    EXPECT_TRUE(Contains(b.root.SyslogLines(), "already mounted. dev=/dev/md0, path=/tmpRoot"));
    EXPECT_TRUE(b.root.StubCalls("/bin/mount").empty());
    EXPECT_EQ(b.root.StubCalls("/bin/umount").size(), 1u);
    EXPECT_FALSE(b.RootMounted());
  }
}

TEST(SyncCmd, SyncAndDumps) {
  struct Case {
    int flag, syncExit, dumpExit, rc;
    size_t syncs, dumps;
    const char* line;
  };
  const Case cases[] = {
      {0, 0, 0, 0, 1, 0, nullptr},
      {1, 0, 0, 0, 1, 2, nullptr},
      {0, 1, 0, -1, 1, 0, "VLIBCExecl(/bin/sync)i failed"},
      {1, 0, 255, -1, 0, 1, "VORNSysStatusDump() failed"},
  };
  for (const auto& c : cases) {
    TestRoot root;
    root.StubTool("/bin/sync", c.syncExit);
    root.StubTool("/usr/vorn/sbin/vorn_system_dump", c.dumpExit);
    EXPECT_EQ(VORNSyncCmd(c.flag), c.rc);
    EXPECT_EQ(root.StubCalls("/bin/sync").size(), c.syncs);
    EXPECT_EQ(root.StubCalls("/usr/vorn/sbin/vorn_system_dump").size(), c.dumps);
    if (c.line) {
      EXPECT_TRUE(Contains(root.SyslogLines(), c.line));
    }
  }
}

}  // namespace
