#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/root.h"
#include "vlibc/szlist.h"
#include "volume/volume.h"

namespace {

using vxm::test::Contains;
using vxm::test::TestRoot;

struct Slots {
  VORNFSInfo** p = nullptr;
  int n = 0;
  ~Slots() {
    if (!p) return;
    for (int i = 0; i < n; ++i) VORNFSInfoFree(p[i]);
    std::free(p);
  }
};

// Mounts one entry per case and reads them all back in one call.
TEST(FSInfoGetAll, TypeCodesAndStates) {
  struct Case {
    const char* mountType;
    const char* statfsType;  // magic the emulation answers with
    const char* options;
    int code;  // -1: no record
    int state;
  };
  const Case cases[] = {
      {"vfat", "vfat", "rw,relatime", VORN_FS_VFAT, 1},
      {"ext3", "ext3", "rw,relatime", VORN_FS_EXT3, 1},
      {"ext2", "ext2", "rw", VORN_FS_EXT3, 1},  // the ext family magic, never 19
      {"ext4", "ext4", "ro,relatime", VORN_FS_EXT4, 2},
      {"tmpfs", "tmpfs", "rw,nosuid", VORN_FS_EXT3, 1},
      {"btrfs", "btrfs", "rw,relatime,corrupt", VORN_FS_BTRFS, 2},
      {"fuseblk.ntfs", "fuseblk", "rw", VORN_FS_NTFS, 1},
      {"fuse.ntfs", "fuse", "rw", VORN_FS_NTFS, 1},
      {"ntfs", "ntfs", "rw", VORN_FS_NTFS, 1},
      {"cifs", "cifs", "rw", VORN_FS_CIFS, 1},
      {"hfsplus", "hfsplus", "rw", VORN_FS_HFSPLUS, 1},
      {"iso9660", "iso9660", "ro", VORN_FS_ISO9660, 2},
      {"udf", "udf", "rw", VORN_FS_UDF, 1},
      {"fuse.glusterfs", "fuse", "rw", VORN_FS_GLUSTERFS, 1},
      {"ubifs", "ubifs", "rw", VORN_FS_UBIFS, 1},
      {"fuse.gvfsd-fuse", "fuse", "rw", VORN_FS_GVFS, 1},
      {"nfs", "nfs", "rw", VORN_FS_NFS, 1},
      {"exfat", "exfat", "rw", VORN_FS_EXFAT, 1},
      {"fuse.vornquorlvfs", "fuse", "rw", VORN_FS_QUORLVFS, 1},
      {"fuse.vorndedup-fused", "fuse", "rw", VORN_FS_DEDUP, 1},
      {"proc", "proc", "rw", -1, 0},
      {"sysfs", "sysfs", "rw", -1, 0},
      {"xfs", "xfs", "rw", -1, 0},
      {"fuse", "fuse", "rw", -1, 0},
      {"aufs", "ext4", "rw", -1, 0},  // never reported
  };
  TestRoot root;
  vlibc::SzList list(4096);
  int expected = 0;
  for (size_t i = 0; i < std::size(cases); ++i) {
    std::string mp = "/mnt/m" + std::to_string(i);
    root.Mkdir(mp);
    root.AddMount("/dev/sd" + std::to_string(i), mp, cases[i].mountType, cases[i].options);
    root.AddStatfs(mp, cases[i].statfsType, 4096, 1000 + i, 500, 400 + i);
    ASSERT_GE(VLIBCSzListPush(list.addr(), mp.c_str()), 0);
    if (cases[i].code >= 0) ++expected;
  }
  Slots s;
  s.n = list.count();
  EXPECT_EQ(FSInfoGetAll(list.get(), &s.p), expected);
  ASSERT_NE(s.p, nullptr);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.mountType);
    if (c.code < 0) {
      EXPECT_EQ(s.p[i], nullptr);
      continue;
    }
    ASSERT_NE(s.p[i], nullptr);
    EXPECT_EQ(s.p[i]->fsType, c.code);
    EXPECT_EQ(s.p[i]->state, c.state);
    EXPECT_EQ(std::string(s.p[i]->szDevice), "/dev/sd" + std::to_string(i));
    EXPECT_EQ(std::string(s.p[i]->szMountPoint), "/mnt/m" + std::to_string(i));
    EXPECT_EQ(s.p[i]->ullTotalBytes, 4096u * (1000 + i));
    EXPECT_EQ(s.p[i]->ullAvailBytes, 4096u * (400 + i));
  }
  EXPECT_STREQ(gszVornFSTypeNames[VORN_FS_QUORLVFS], "fuse.vornquorlvfs");
  EXPECT_STREQ(gszVornFSTypeNames[VORN_FS_EXT2], "ext2");
}

TEST(FSInfoGetAll, SlotsFollowListOrderAndDuplicates) {
  TestRoot root;
  root.Mkdir("/volume1");
  root.Mkdir("/volume2");
  root.AddMount("/dev/md2", "/volume2", "btrfs");
  root.AddMount("/dev/vg1", "/volume1", "ext4");
  root.AddMount("/dev/vg9", "/volume1", "ext4");
  root.AddStatfs("/volume1", "ext4", 4096, 10, 5, 5);
  root.AddStatfs("/volume2", "btrfs", 4096, 10, 5, 5);

  // A directory named twice takes two entries, the earliest first.
  {
    vlibc::SzList list(1024);
    for (const char* p : {"/volume1", "/volume1", "/volume2", "/volume3"})
      VLIBCSzListPush(list.addr(), p);
    Slots s;
    s.n = list.count();
    ASSERT_EQ(FSInfoGetAll(list.get(), &s.p), 3);
    EXPECT_STREQ(s.p[0]->szDevice, "/dev/vg1");
    EXPECT_STREQ(s.p[1]->szDevice, "/dev/vg9");
    EXPECT_STREQ(s.p[2]->szDevice, "/dev/md2");
    EXPECT_EQ(s.p[3], nullptr);
  }
  // Named once: the earliest entry fills the slot.
  VORNFSInfo* info = nullptr;
  EXPECT_EQ(VORNFSInfoGet("/volume1", &info), 1);
  ASSERT_NE(info, nullptr);
  EXPECT_STREQ(info->szDevice, "/dev/vg1");
  VORNFSInfoFree(info);
}

TEST(FSInfoGet, NotAMountPointOrUnusable) {
  TestRoot root;
  root.Mkdir("/volume1/photo");
  root.AddMount("/dev/vg1", "/volume1", "ext4");
  root.AddStatfs("/volume1", "ext4", 4096, 10, 5, 5);
  root.AddMount("/dev/sdq1", "/volumeUSB1/usbshare", "vfat");  // folder missing: statfs fails

  VORNFSInfo* info = reinterpret_cast<VORNFSInfo*>(0x1);
  EXPECT_EQ(VORNFSInfoGet("/volume1/photo", &info), 0);
  EXPECT_EQ(info, nullptr);
  EXPECT_EQ(VORNFSInfoGet("/volumeUSB1/usbshare", &info), 0);
  EXPECT_EQ(info, nullptr);
  EXPECT_TRUE(Contains(root.SyslogLines(), "Failed to statfs /volumeUSB1/usbshare"));
  EXPECT_EQ(VORNFSInfoGet(nullptr, &info), -1);
  EXPECT_EQ(VORNFSInfoGet("/volume1", nullptr), -1);
  EXPECT_TRUE(Contains(root.SyslogLines(), "bad parameter"));

  VORNFSInfo** out = reinterpret_cast<VORNFSInfo**>(0x1);
  EXPECT_EQ(FSInfoGetAll(nullptr, &out), -1);
  EXPECT_TRUE(Contains(root.SyslogLines(), "null input found in FSInfoGetAll()"));
  VORNFSInfoFree(nullptr);
}

TEST(FSInfoGet, LineLongerThanTheBufferIsNotMatched) {
  TestRoot root;
  std::string dir = "/volume1";
  while (dir.size() < 4200)
    dir += "/aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa";
  root.AddMount("/dev/vg1", dir, "ext4");
  root.AddMount("/dev/vg2", "/volume2", "ext4");
  root.Mkdir("/volume2");
  root.AddStatfs("/volume1", "ext4", 4096, 10, 5, 5);
  root.AddStatfs("/volume2", "ext4", 4096, 10, 5, 5);
  VORNFSInfo* info = nullptr;
  EXPECT_EQ(VORNFSInfoGet(dir.c_str(), &info), 0);
  EXPECT_EQ(info, nullptr);
  // The entries after it are still read.
  EXPECT_EQ(VORNFSInfoGet("/volume2", &info), 1);
  VORNFSInfoFree(info);
}

TEST(FSInfoGet, NoMountTable) {
  TestRoot root;
  root.Remove("/proc/mounts");
  VORNFSInfo* info = nullptr;
  EXPECT_EQ(VORNFSInfoGet("/volume1", &info), -1);
  EXPECT_TRUE(Contains(root.SyslogLines(), "Failed to open /proc/mounts"));
  vlibc::SzList list;
  EXPECT_EQ(VORNFSPathEnum(nullptr, list.addr()), -1);
}

TEST(FSPathEnum, Filters) {
  TestRoot root;
  root.AddMount("/dev/root", "/", "ext4", "rw,relatime");
  root.AddMount("proc", "/proc", "proc", "rw");
  root.AddMount("/dev/vg1", "/volume1", "btrfs", "rw,relatime");
  root.AddMount("none", "/volume1/@union", "aufs", "rw");
  root.AddMount("/dev/vg2", "/volume2", "ext4", "ro,relatime");
  root.AddMount("/dev/sdq1", "/volumeUSB1/usbshare", "vfat", "rw");
  root.AddMount("/dev/vg1", "/volume1", "btrfs", "rw");
  struct Case {
    const char* prefix;
    int flags;
    bool useFilter;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {nullptr,
       0,
       false,
       {"/", "/proc", "/volume1", "/volume2", "/volumeUSB1/usbshare", "/volume1"}},
      {"/volume", 1, true, {"/volume1", "/volumeUSB1/usbshare", "/volume1"}},
      {"/volume", 2, true, {"/volume2"}},
      {"/volume", 3, true, {"/volume1", "/volume2", "/volumeUSB1/usbshare", "/volume1"}},
      {nullptr, 2, true, {"/volume2"}},
      {"/volumeUSB", 0, true, {"/volumeUSB1/usbshare"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.flags) + (c.prefix ? c.prefix : "(null)"));
    vlibc::SzList list(64);  // small, so that pushing has to grow it
    VORNFSPathFilter f{c.prefix, c.flags};
    ASSERT_EQ(VORNFSPathEnum(c.useFilter ? &f : nullptr, list.addr()), 0);
    std::vector<std::string> got;
    for (int i = 0; i < list.count(); ++i) got.emplace_back(list[i]);
    EXPECT_EQ(got, c.want);
  }
  EXPECT_EQ(VORNFSPathEnum(nullptr, nullptr), -1);
  VLIBSzList* none = nullptr;
  EXPECT_EQ(VORNFSPathEnum(nullptr, &none), -1);
}

TEST(FSGetFSAvailSize, SixtyFourBitsAndFailures) {
  TestRoot root;
  root.Mkdir("/volume1/share");
  // 4096 * 2^33 bytes: more than 32 bits can hold.
  root.AddStatfs("/volume1", "btrfs", 4096, 1LL << 34, 1LL << 33, 1LL << 33);
  EXPECT_EQ(VORNFSGetFSAvailSize("/volume1/share"), 4096ull << 33);
  EXPECT_EQ(VORNFSGetFSAvailSize("/volume9/none"), 0u);
  EXPECT_EQ(VORNFSGetFSAvailSize(nullptr), 0u);
  EXPECT_TRUE(Contains(root.SyslogLines(), "bad parameter"));
}

}  // namespace
