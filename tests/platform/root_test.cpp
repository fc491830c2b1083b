#include "platform/root.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ipc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/sys.h"
#include "support/root.h"

namespace {

using vxm::HostPath;
using vxm::PlatformPath;

TEST(Resolver, RealMachineLeavesPathsAlone) {
  vxm::SetMachineRoot("/");
  EXPECT_TRUE(vxm::OnRealMachine());
  EXPECT_EQ(HostPath("/etc.defaults/VERSION"), "/etc.defaults/VERSION");
  EXPECT_EQ(PlatformPath("/etc/x"), "/etc/x");
}

TEST(Resolver, MapsUnderTestRoot) {
  vxm::SetMachineRoot("/r/oot/");
  struct Case {
    const char* platform;
    const char* host;
  };
  const Case cases[] = {
      {"/etc.defaults/VERSION", "/r/oot/etc.defaults/VERSION"},
      {"/", "/r/oot/"},
      {"/volume1/upd@te/", "/r/oot/volume1/upd@te/"},
      {"/a/./b/../c", "/r/oot/a/c"},
      {"/../../etc/passwd", "/r/oot/etc/passwd"},  // never above the root
      {"relative/path", "relative/path"},
      {"/proc/mounts", "/r/oot/proc/mounts"},
      {"/proc/sys/kernel/vorn_mac", "/r/oot/proc/sys/kernel/vorn_mac"},
      {"/proc", "/proc"},
      {"/proc/self/fd/3", "/proc/self/fd/3"},
      {"/proc/1234/cmdline", "/proc/1234/cmdline"},
      {"/proc/12a/x", "/r/oot/proc/12a/x"},
      {"/dev/null", "/dev/null"},
      {"/dev/zero", "/dev/zero"},
      {"/dev/urandom", "/dev/urandom"},
      {"/dev/mtd0", "/r/oot/dev/mtd0"},
  };
  for (const auto& c : cases) EXPECT_EQ(HostPath(c.platform), c.host) << c.platform;
  EXPECT_EQ(PlatformPath("/r/oot/etc/x"), "/etc/x");
  EXPECT_EQ(PlatformPath("/r/oot"), "/");
  EXPECT_EQ(PlatformPath("/r/ootx/etc"), "/r/ootx/etc");  // a sibling is not inside
  EXPECT_EQ(getenv("VXM_ROOT"), std::string("/r/oot"));
  vxm::SetMachineRoot("");
  EXPECT_EQ(getenv("VXM_ROOT"), nullptr);
}

TEST(Wrappers, ResultsComeBackAsPlatformPaths) {
  vxm::test::TestRoot root;
  root.Write("/etc/a.conf", "x");
  root.Write("/etc/b.conf", "y");
  ASSERT_EQ(vxm::sys::symlink("/etc/a.conf", "/etc/link"), 0);
  char buf[256];
  ssize_t n = vxm::sys::readlink("/etc/link", buf, sizeof buf);
  ASSERT_GT(n, 0);
  EXPECT_EQ(std::string(buf, static_cast<size_t>(n)), "/etc/a.conf");
  EXPECT_EQ(vxm::sys::realpath("/etc/link"), "/etc/a.conf");

  glob_t g{};
  ASSERT_EQ(vxm::sys::glob("/etc/*.conf", 0, nullptr, &g), 0);
  ASSERT_EQ(g.gl_pathc, 2u);
  EXPECT_STREQ(g.gl_pathv[0], "/etc/a.conf");
  EXPECT_STREQ(g.gl_pathv[1], "/etc/b.conf");
  globfree(&g);

  // The caller learns the name made, also from a template that is not in
  // normal form.
  for (const char* form : {"/tmp/x.XXXXXX", "/tmp//x.XXXXXX", "/etc/../tmp/./x.XXXXXX"}) {
    std::string tmpl = form;
    int fd = vxm::sys::mkstemp(tmpl.data());
    ASSERT_GE(fd, 0) << form;
    close(fd);
    EXPECT_EQ(tmpl.substr(0, tmpl.size() - 6), std::string(form).substr(0, tmpl.size() - 6));
    EXPECT_EQ(tmpl.find("XXXXXX"), std::string::npos) << form;
    EXPECT_TRUE(root.Exists(vxm::NormalizePath(tmpl))) << tmpl;
  }

  // ".." in a pattern stays inside the root, as in every other path.
  root.Write("/x.conf", "z");
  ASSERT_EQ(vxm::sys::glob("/etc/../../../*.conf", 0, nullptr, &g), 0);
  ASSERT_EQ(g.gl_pathc, 1u);
  EXPECT_STREQ(g.gl_pathv[0], "/x.conf");
  globfree(&g);
  ASSERT_EQ(vxm::sys::glob("/etc/../*/", 0, nullptr, &g), 0);
  ASSERT_GT(g.gl_pathc, 0u);
  for (size_t i = 0; i < g.gl_pathc; ++i) EXPECT_EQ(g.gl_pathv[i][0], '/') << g.gl_pathv[i];
  EXPECT_STREQ(g.gl_pathv[0], "/bin/");  // directories only
  globfree(&g);

  ASSERT_EQ(vxm::sys::chdir("/etc"), 0);
  EXPECT_EQ(vxm::sys::getcwd(), "/etc");
  ASSERT_EQ(chdir(VXM_TEST_SCRATCH), 0);
}

// The kernel answers with canonical paths; a root named through a link or
// relative to the working directory must map them back all the same.
TEST(Resolver, RootNamedThroughALinkOrRelatively) {
  vxm::test::TestRoot root;
  root.Write("/etc/a.conf", "x");
  const std::string link =
      std::string(VXM_TEST_SCRATCH) + "/link-to-" + root.path().substr(root.path().rfind('/') + 1);
  ASSERT_EQ(symlink(root.path().c_str(), link.c_str()), 0);
  const std::string relative = root.path().substr(root.path().rfind('/') + 1);
  for (const std::string& named : {link, relative}) {
    ASSERT_EQ(chdir(VXM_TEST_SCRATCH), 0);
    vxm::SetMachineRoot(named);
    ASSERT_EQ(chdir("/"), 0);  // the updater moves into the patch folder
    EXPECT_EQ(vxm::sys::realpath("/etc/a.conf"), "/etc/a.conf") << named;
    int fd = vxm::sys::open("/etc/a.conf", O_RDONLY);
    ASSERT_GE(fd, 0) << named;
    close(fd);
  }
  ASSERT_EQ(chdir(VXM_TEST_SCRATCH), 0);
  unlink(link.c_str());
}

// A relative VXM_ROOT is named for the program to refuse; whatever the
// resolver made of it, children would find it again from their own folders.
TEST(Resolver, RelativeRootInTheEnvironment) {
  const char* saved = getenv("VXM_ROOT");
  const std::string kept = saved ? saved : "";
  struct Case {
    const char* value;  // nullptr: unset
    const char* relative;
  };
  const Case cases[] = {
      {nullptr, ""},      {"", ""},       {"/", ""},          {"/r/oot", ""}, {"//r/oot", ""},
      {"r/oot", "r/oot"}, {"./r", "./r"}, {"../r/", "../r/"}, {" /r", " /r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "unset");
    if (c.value)
      setenv("VXM_ROOT", c.value, 1);
    else
      unsetenv("VXM_ROOT");
    EXPECT_EQ(vxm::RelativeMachineRoot(), c.relative);
  }
  if (saved)
    setenv("VXM_ROOT", kept.c_str(), 1);
  else
    unsetenv("VXM_ROOT");
}

TEST(Emulation, StatfsAnswersFromDescription) {
  vxm::test::TestRoot root;
  root.Mkdir("/volume1/upd@te");
  root.Mkdir("/volume10");
  root.AddStatfs("/", "ext4", 4096, 1000, 500, 400);
  root.AddStatfs("/volume1", "btrfs", 4096, 2000000, 1500000, 1400000);
  struct statfs st {};
  ASSERT_EQ(vxm::sys::statfs("/volume1/upd@te", &st), 0);
  EXPECT_EQ(static_cast<uint32_t>(st.f_type), 0x9123683Eu);
  EXPECT_EQ(st.f_bavail, 1400000u);
  // A sibling with the same prefix belongs to the longest true ancestor.
  ASSERT_EQ(vxm::sys::statfs("/volume10", &st), 0);
  EXPECT_EQ(static_cast<uint32_t>(st.f_type), 0xEF53u);
  EXPECT_EQ(st.f_blocks, 1000u);
  EXPECT_NE(vxm::sys::statfs("/absent", &st), 0);
  EXPECT_EQ(errno, ENOENT);
}

TEST(Emulation, MountShowsDeviceContentAndUmountRestores) {
  vxm::test::TestRoot root;
  root.Write("/dev/sda1", "fstype=vfat\n");
  root.Write("/.emu/fs/dev/sda1/zImage", "kernel");
  root.Write("/tmp/bootmnt/hidden", "under");
  EXPECT_NE(vxm::sys::mount("/dev/sda1", "/tmp/bootmnt", "ext2", 0, nullptr), 0);
  EXPECT_EQ(errno, EINVAL);
  ASSERT_EQ(vxm::sys::mount("/dev/sda1", "/tmp/bootmnt", "vfat", 0, nullptr), 0) << strerror(errno);
  EXPECT_EQ(root.Read("/tmp/bootmnt/zImage"), "kernel");
  EXPECT_FALSE(root.Exists("/tmp/bootmnt/hidden"));
  EXPECT_NE(root.Read("/proc/mounts").find("/dev/sda1 /tmp/bootmnt vfat rw 0 0"),
            std::string::npos);
  EXPECT_NE(vxm::sys::mount("/dev/sda1", "/tmp/bootmnt", "vfat", 0, nullptr), 0);
  EXPECT_EQ(errno, EBUSY);
  root.Write("/tmp/bootmnt/new", "written");
  ASSERT_EQ(vxm::sys::umount("/tmp/bootmnt"), 0);
  EXPECT_EQ(root.Read("/tmp/bootmnt/hidden"), "under");
  EXPECT_EQ(root.Read("/.emu/fs/dev/sda1/new"), "written");
  EXPECT_EQ(root.Read("/proc/mounts").find("/tmp/bootmnt"), std::string::npos);
  EXPECT_NE(vxm::sys::umount("/tmp/bootmnt"), 0);
  EXPECT_EQ(errno, EINVAL);
  // Mounted again, the device still holds what was written.
  ASSERT_EQ(vxm::sys::mount("/dev/sda1", "/tmp/bootmnt", "vfat", 0, nullptr), 0);
  EXPECT_EQ(root.Read("/tmp/bootmnt/new"), "written");
  ASSERT_EQ(vxm::sys::umount2("/tmp/bootmnt", 1), 0);
}

// A process killed between the renames of a mount or an unmount: the next
// unmount finishes the one, the next mount undoes the other, as if the
// kernel had done each at once.
TEST(Emulation, MountOrUmountCutHalfWayIsMendedByTheNext) {
  struct Case {
    const char* name;
    std::function<void(const vxm::test::TestRoot&)> cut;
    bool mountedAfterCut;  // the table still has the line
  };
  const Case cases[] = {
      {"unmount cut after the device's files went back",
       [](const vxm::test::TestRoot& r) {
         std::filesystem::rename(r.Host("/tmp/bootmnt"), r.Host("/.emu/fs/dev/sda1"));
       },
       true},
      {"unmount cut after the device's files went back, the mount point made again",
       [](const vxm::test::TestRoot& r) {
         std::filesystem::rename(r.Host("/tmp/bootmnt"), r.Host("/.emu/fs/dev/sda1"));
         r.Mkdir("/tmp/bootmnt");
       },
       true},
      {"mount cut after the mount point was moved aside",
       [](const vxm::test::TestRoot& r) {
         ASSERT_EQ(vxm::sys::umount("/tmp/bootmnt"), 0);
         std::filesystem::rename(r.Host("/tmp/bootmnt"), r.Host("/.emu/covered/tmp/bootmnt"));
       },
       false},
      // The boot mount makes its mount point before each try.
      {"mount cut after the mount point was moved aside, the mount point made again",
       [](const vxm::test::TestRoot& r) {
         ASSERT_EQ(vxm::sys::umount("/tmp/bootmnt"), 0);
         std::filesystem::rename(r.Host("/tmp/bootmnt"), r.Host("/.emu/covered/tmp/bootmnt"));
         r.Mkdir("/tmp/bootmnt");
       },
       false},
      {"mount cut before its line",
       [](const vxm::test::TestRoot& r) { r.Write("/proc/mounts", ""); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vxm::test::TestRoot root;
    root.Write("/dev/sda1", "fstype=vfat\n");
    root.Write("/.emu/fs/dev/sda1/zImage", "kernel");
    root.Write("/tmp/bootmnt/hidden", "under");
    ASSERT_EQ(vxm::sys::mount("/dev/sda1", "/tmp/bootmnt", "vfat", 0, nullptr), 0);
    c.cut(root);
    if (c.mountedAfterCut) {
      ASSERT_EQ(vxm::sys::umount("/tmp/bootmnt"), 0) << strerror(errno);
      EXPECT_EQ(root.Read("/tmp/bootmnt/hidden"), "under");
    }
    ASSERT_EQ(vxm::sys::mount("/dev/sda1", "/tmp/bootmnt", "vfat", 0, nullptr), 0)
        << strerror(errno);
    EXPECT_EQ(root.Read("/tmp/bootmnt/zImage"), "kernel");
    ASSERT_EQ(vxm::sys::umount("/tmp/bootmnt"), 0);
    EXPECT_EQ(root.Read("/tmp/bootmnt/hidden"), "under");
    EXPECT_EQ(root.Read("/.emu/fs/dev/sda1/zImage"), "kernel");
  }
}

TEST(Emulation, DeviceSeam) {
  vxm::test::TestRoot root;
  root.Write("/dev/md0", "");
  ASSERT_EQ(truncate(root.Host("/dev/md0").c_str(), 1LL << 33), 0);  // sparse 8 GiB
  EXPECT_EQ(vxm::sys::blockDeviceSize("/dev/md0"), 1LL << 33);
  EXPECT_EQ(vxm::sys::blockDeviceSize("/dev/absent"), -1);

  key_t a = vxm::sys::semKey(0x2000);
  EXPECT_NE(a, 0x2000);
  EXPECT_NE(a, IPC_PRIVATE);
  {
    vxm::test::TestRoot other;
    EXPECT_NE(vxm::sys::semKey(0x2000), a);
  }
  errno = 0;
  EXPECT_EQ(vxm::sys::platformCall405(1), -1);
  EXPECT_EQ(errno, ENOSYS);
}

}  // namespace
