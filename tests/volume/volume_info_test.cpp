// Volume records: the volume table joined with the mounted file systems,
// the volume attribute and the recursive directory creator.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/sys.h"
#include "support/root.h"
#include "vlibc/errstate.h"
#include "volume/volume.h"

namespace {

using vxm::test::Contains;
using vxm::test::TestRoot;

struct Records {
  VORNVolumeInfo* p = nullptr;
  ~Records() { VORNVolumeInfoListFree(p); }
  std::vector<std::string> MountPoints() const {
    std::vector<std::string> out;
    for (const VORNVolumeInfo* r = p; r; r = r->pNext) out.emplace_back(r->szMountPoint);
    return out;
  }
  const VORNVolumeInfo* At(const std::string& mp) const {
    for (const VORNVolumeInfo* r = p; r; r = r->pNext)
      if (mp == r->szMountPoint) return r;
    return nullptr;
  }
};

// Stores a volume attribute as the platform does; false when the scratch
// file system holds no user attributes.
bool SetAttribute(const TestRoot& root, const std::string& dir, const std::string& value) {
  root.Mkdir(dir);
  if (vxm::sys::setxattr(dir.c_str(), VORN_VOLUME_ATTR_XATTR, value.data(), value.size(), 0) == 0)
    return true;
  EXPECT_TRUE(errno == ENOTSUP || errno == EOPNOTSUPP) << errno;
  return false;
}

// Internal volumes out of number order, a crashed one, one not mounted, one
// read-only on an expansion unit, and external volumes between them.
void MakeVolumes(const TestRoot& root) {
  root.Write(VORN_VOLUME_TABLE,
             "/dev/vg1/volume_3 /volume3 normal none loc-internal cnr-internal\n"
             "/dev/sdq1 /volumeUSB1/usbshare1 normal none loc-usb cnr-cross\n"
             "/dev/vg1/volume_1 /volume1 normal none loc-internal cnr-internal\n"
             "/dev/md4 /volumeX4 normal building loc-eunit cnr-eunit\n"
             "/dev/sdr1 /volumeSATA1/satashare normal none loc-esata other\n"
             "/dev/vg1/volume_2 /volume2 crashed none loc-internal cnr-internal\n");
  for (const char* mp :
       {"/volume1", "/volume2", "/volumeX4", "/volumeUSB1/usbshare1", "/volumeSATA1/satashare"})
    root.Mkdir(mp);
  root.AddMount("/dev/vg1/volume_1", "/volume1", "ext4", "rw,relatime");
  root.AddStatfs("/volume1", "ext4", 4096, 1000, 600, 500);
  root.AddMount("/dev/vg1/volume_2", "/volume2", "btrfs", "rw");
  root.AddStatfs("/volume2", "btrfs", 4096, 2000, 100, 100);
  root.AddMount("/dev/md4", "/volumeX4", "ext4", "ro");
  root.AddStatfs("/volumeX4", "ext4", 1024, 10, 5, 5);
  root.AddMount("/dev/sdq1", "/volumeUSB1/usbshare1", "vfat", "rw");
  root.AddStatfs("/volumeUSB1/usbshare1", "vfat", 512, 100, 50, 40);
  root.AddMount("/dev/sdr1", "/volumeSATA1/satashare", "ext4", "rw");
  root.AddStatfs("/volumeSATA1/satashare", "ext4", 512, 100, 50, 40);
}

TEST(VolumeEnum, RowsToRecords) {
  struct Case {
    const char* name;
    int firstOnly, typeMask, flags;
    std::vector<std::string> want;
    const char* extraRow = "";  // added to the table
    int code = 0;
  };
  const Case cases[] = {
      {"internal by number", 0, 3, 0, {"/volume1", "/volume2", "/volume3", "/volumeX4"}},
      {"mask 0 is internal", 0, 0, 0, {"/volume1", "/volume2", "/volume3", "/volumeX4"}},
      {"usb alone", 0, 4, 0, {"/volumeUSB1/usbshare1"}},
      {"external appended in table order",
       0,
       15,
       0,
       {"/volume1", "/volume2", "/volume3", "/volumeX4", "/volumeUSB1/usbshare1",
        "/volumeSATA1/satashare"}},
      {"internal and esata",
       0,
       9,
       0,
       {"/volume1", "/volume2", "/volume3", "/volumeX4", "/volumeSATA1/satashare"}},
      // The table is read newest row first: one record per part.
      {"first only", 1, 15, 0, {"/volume2", "/volumeSATA1/satashare"}},
      // A row that is no volume fails its whole part; the other part stands.
      {"an unsupported internal row",
       0,
       15,
       0,
       {"/volumeUSB1/usbshare1", "/volumeSATA1/satashare"},
       "/dev/b /volume7a normal none loc-internal cnr-internal\n",
       0x8300},  // building the records failed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestRoot root;
    MakeVolumes(root);
    root.Write(VORN_VOLUME_TABLE, root.Read(VORN_VOLUME_TABLE) + c.extraRow);
    Records recs{VORNVolumeMountVolAllEnum(c.firstOnly, c.typeMask, c.flags)};
    EXPECT_EQ(recs.MountPoints(), c.want);
    EXPECT_EQ(VLIBCErrGet(), c.code);
    if (c.code) {
      auto log = root.SyslogLines();
      EXPECT_TRUE(Contains(log, "Failed to parse volume path: /volume7a"));
      EXPECT_TRUE(Contains(log, "Fail to get vol info list by vol tab list"));
    }
  }
}

TEST(VolumeEnum, RecordFields) {
  TestRoot root;
  MakeVolumes(root);
  Records recs{VORNVolumeMountVolAllEnum(0, 15, 0)};
  struct Want {
    const char* mp;
    const char* dev;
    int number, type, container, fsType, mounted;
    unsigned long long avail, total;
    int writable;
  };
  const Want want[] = {
      {"/volume1", "/dev/vg1/volume_1", 1, 1, 2, VORN_FS_EXT4, 1, 4096ull * 500, 4096ull * 1000, 1},
      {"/volume2", "/dev/vg1/volume_2", 2, 1, 2, VORN_FS_BTRFS, 1, 4096ull * 100, 4096ull * 2000,
       0},                                                                  // crashed
      {"/volume3", "/dev/vg1/volume_3", 3, 1, 2, -1, 0, 0, 0, 0},           // not mounted
      {"/volumeX4", "/dev/md4", 4, 2, 4, VORN_FS_EXT4, 1, 5120, 10240, 0},  // read-only
      {"/volumeUSB1/usbshare1", "/dev/sdq1", 1, 4, 1, VORN_FS_VFAT, 1, 512 * 40, 512 * 100, 1},
      {"/volumeSATA1/satashare", "/dev/sdr1", 1, 8, 8, VORN_FS_EXT4, 1, 512 * 40, 512 * 100, 1},
  };
  for (const Want& w : want) {
    SCOPED_TRACE(w.mp);
    const VORNVolumeInfo* r = recs.At(w.mp);
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r->szDevice, w.dev);
    EXPECT_EQ(r->number, w.number);
    EXPECT_EQ(r->type, w.type);
    EXPECT_EQ(r->containerType, w.container);
    EXPECT_EQ(r->fsType, w.fsType);
    EXPECT_EQ(r->mounted, w.mounted);
    EXPECT_EQ(r->ullAvailBytes, w.avail);
    EXPECT_EQ(r->ullTotalBytes, w.total);
    EXPECT_EQ(r->writable, w.writable);
  }
}

TEST(VolumeEnum, RowsThatGiveNoRecord) {
  TestRoot root;
  const std::string longShare = "/volumeUSB1/usbshare1-" + std::string(20, 'l');
  const std::string longDev = "/dev/mapper/" + std::string(30, 'd');
  root.Write(VORN_VOLUME_TABLE,
             "/dev/a /volume2 normal none loc-internal cnr-internal\n"
             "/dev/c /volume1 normal none loc-internal cnr-internal\n"
             "/dev/d " +
                 longShare + " normal none loc-usb cnr-cross\n" + longDev +
                 " /volumeUSB2/usbshare2 normal none loc-usb cnr-cross\n");
  Records recs{VORNVolumeMountVolAllEnum(0, 15, 0)};
  // The mount point that does not fit the record is left out; the others
  // are still listed.
  EXPECT_EQ(recs.MountPoints(),
            (std::vector<std::string>{"/volume1", "/volume2", "/volumeUSB2/usbshare2"}));
  const VORNVolumeInfo* usb = recs.At("/volumeUSB2/usbshare2");
  ASSERT_NE(usb, nullptr);
  EXPECT_EQ(std::string(usb->szDevice), longDev.substr(0, 31));
  auto log = root.SyslogLines();
  EXPECT_TRUE(Contains(log, "Mount point too long for the volume record: " + longShare));
  EXPECT_TRUE(Contains(log, "Device path cut in the volume record: " + longDev));
}

TEST(VolumeEnum, MissingTableAndArguments) {
  TestRoot root;
  VLIBCErrSetEx(VLIBC_ERR_READ, "x", 1);
  EXPECT_EQ(VORNVolumeMountVolAllEnum(0, 3, 0), nullptr);
  EXPECT_EQ(VLIBCErrGet(), 0);
  EXPECT_EQ(VORNVolumeInfoListFromTable(nullptr, nullptr, 0, 0), -1);
  EXPECT_EQ(VLIBCErrGet(), VLIBC_ERR_BAD_PARAM);

  VORNVolumeTableRow usb{};
  usb.location = VORN_VOLTAB_LOC_USB;
  int mask = 3;
  EXPECT_EQ(VORNVolumeLocationFilter(&usb, reinterpret_cast<intptr_t>(&mask)), VORN_VOLTAB_DROP);
  mask = 12;
  EXPECT_EQ(VORNVolumeLocationFilter(&usb, reinterpret_cast<intptr_t>(&mask)), VORN_VOLTAB_KEEP);
  EXPECT_EQ(VORNVolumeLocationFilter(nullptr, reinterpret_cast<intptr_t>(&mask)),
            VORN_VOLTAB_ABORT);

  // Records are appended behind the caller's own.
  root.Write(VORN_VOLUME_TABLE, "/dev/a /volume1 normal none loc-internal cnr-internal\n");
  Records recs{VORNVolumeMountVolInfoEnum(0, 0)};
  VORNVolumeTableRow row{};
  std::snprintf(row.szMountPoint, sizeof row.szMountPoint, "/volumeUSB1/usbshare1");
  row.location = VORN_VOLTAB_LOC_USB;
  ASSERT_EQ(VORNVolumeInfoListFromTable(&recs.p, &row, 0, 0), 0);
  EXPECT_EQ(recs.MountPoints(), (std::vector<std::string>{"/volume1", "/volumeUSB1/usbshare1"}));
}

TEST(VolumeEnum, VolumesLeftOutUnlessAsked) {
  TestRoot root;
  root.Write(VORN_VOLUME_TABLE,
             "/dev/a /volume1 normal none loc-internal cnr-internal\n"
             "/dev/b /volume2 normal none loc-internal cnr-internal\n"
             "/dev/c /volume3 normal none loc-internal cnr-internal\n");
  if (!SetAttribute(root, "/volume1", std::string("2\0", 2))) GTEST_SKIP() << "no user xattrs";
  ASSERT_TRUE(SetAttribute(root, "/volume2", std::string("1\0", 2)));
  root.Mkdir("/volume3/@brick_gv0");
  root.WriteKeyValues("/etc/vorninfo.conf", {{"join_vxm_cms", "yes"}});
  root.Write(VORN_GLUSTER_CONF, "role=1\ngluster_id=c\n");
  struct Case {
    int flags;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {0, {"/volume2"}},
      {VORN_VOLUME_ENUM_ATTR2, {"/volume1", "/volume2"}},
      {VORN_VOLUME_ENUM_GLUSTER, {"/volume2", "/volume3"}},
      {3, {"/volume1", "/volume2", "/volume3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    Records recs{VORNVolumeMountVolInfoEnum(0, c.flags)};
    EXPECT_EQ(recs.MountPoints(), c.want);
  }
}

TEST(VolumeAttribute, StoredValues) {
  TestRoot root;
  if (!SetAttribute(root, "/volume1", "2")) GTEST_SKIP() << "no user xattrs";
  struct Case {
    const char* name;
    std::string value;
    int rc, attr;
  };
  const Case cases[] = {
      {"number and its trailing byte", std::string("2\0", 2), 0, 2},
      {"number and a newline", "3\n", 0, 3},
      // The last byte goes, whatever it is.
      {"without the trailing byte", "2", -1, 1},
      {"two digits, no trailing byte", "12", 0, 1},
      {"two digits and the trailing byte", std::string("12\0", 3), 0, 12},
      {"one", std::string("1\0", 2), 0, 1},
      {"empty", "", 0, 1},
      {"no number", std::string("x\0", 2), -1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(SetAttribute(root, "/volume1", c.value));
    int attr = -7;
    EXPECT_EQ(VORNVolumeAttributeGet("/volume1/share/file", &attr), c.rc);
    EXPECT_EQ(attr, c.attr);
  }
  EXPECT_TRUE(Contains(root.SyslogLines(), "Failed to read formatted data from string"));
}

TEST(VolumeAttribute, WithoutAnAttribute) {
  TestRoot root;
  root.Mkdir("/volume1");
  root.Mkdir("/volumeUSB1/usbshare1");
  struct Case {
    const char* path;
    int rc, attr;
  };
  const Case cases[] = {
      {"/volume1", 0, 1},               // none stored
      {"/volume5/x", 0, 1},             // no such folder: logged, default
      {"/volumeUSB1/usbshare1", 0, 1},  // external: not looked at
      {"/home/x", -1, -7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    int attr = -7;
    EXPECT_EQ(VORNVolumeAttributeGet(c.path, &attr), c.rc);
    EXPECT_EQ(attr, c.attr);
  }
  auto log = root.SyslogLines();
  EXPECT_TRUE(Contains(log, "Failed to get xattr[user.vorn.vol.attr] on path[/volume5]"));
  EXPECT_FALSE(Contains(log, "on path[/volume1]"));
  EXPECT_TRUE(Contains(log, "is not internal, so it wouldn't check volume attribute"));
  int attr;
  EXPECT_EQ(VORNVolumeAttributeGet(nullptr, &attr), -1);
  EXPECT_EQ(VLIBCErrGet(), VLIBC_ERR_BAD_PARAM);
}

TEST(FSMkdirP, Walks) {
  struct Case {
    const char* name;
    const char* file;  // a regular file made first; nullptr: none
    const char* path;
    int force;
    int rc, err, code;
    const char* stoppedAt;  // what the out pointer leaves of the path
    bool madeDir;
  };
  const Case cases[] = {
      {"new tree", nullptr, "/a/b/c", 0, 0, 0, 0, "", true},
      {"trailing slash", nullptr, "/a/b/c/", 0, 0, 0, 0, "/", true},
      {"file as a parent", "/a/b", "/a/b/c", 0, -1, ENOTDIR, 0xA100, "/c", false},
      {"file as a parent, forced", "/a/b", "/a/b/c", 1, 0, 0, 0, "", true},
      {"file as the target", "/a/b/c", "/a/b/c", 0, -1, EEXIST, 0x0800, "", false},
      {"file as the target, forced", "/a/b/c", "/a/b/c", 1, 0, 0, 0, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestRoot root;
    if (c.file) root.Write(c.file, "x");
    const char* at = nullptr;
    errno = 0;
    EXPECT_EQ(VORNFSMkdirP(c.path, &at, c.force, -1, -1, -1), c.rc);
    if (c.rc != 0) {
      EXPECT_EQ(errno, c.err);
      EXPECT_EQ(VLIBCErrGet(), c.code);
    }
    ASSERT_NE(at, nullptr);
    EXPECT_STREQ(at, c.stoppedAt);
    struct stat st;
    EXPECT_EQ(vxm::sys::stat("/a/b/c", &st) == 0 && S_ISDIR(st.st_mode), c.madeDir);
  }
}

TEST(FSMkdirP, ModeAndOwner) {
  TestRoot root;
  root.Mkdir("/keep");
  ASSERT_EQ(vxm::sys::chmod("/keep", 0700), 0);
  ASSERT_EQ(VORNFSMkdirP("/keep", nullptr, 0, -1, -1, 0755), 0);  // exists: untouched
  struct stat st;
  ASSERT_EQ(vxm::sys::stat("/keep", &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);

  // An exact mode is not narrowed by the process's mask.
  mode_t old = ::umask(077);
  EXPECT_EQ(VORNFSMkdirP("/m/n", nullptr, 0, -1, -1, 0755), 0);
  EXPECT_EQ(::umask(old), 077u);
  ASSERT_EQ(vxm::sys::stat("/m/n", &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0755u);

  if (::geteuid() == 0) {
    EXPECT_EQ(VORNFSMkdirP("/o/p", nullptr, 0, 1234, -1, -1), 0);
    ASSERT_EQ(vxm::sys::stat("/o/p", &st), 0);
    EXPECT_EQ(st.st_uid, 1234u);
    EXPECT_EQ(st.st_gid, ::getegid());
  }
  EXPECT_EQ(VORNFSMkdirP("", nullptr, 0, -1, -1, -1), -1);
  EXPECT_EQ(VLIBCErrGet(), VLIBC_ERR_BAD_PARAM);
  EXPECT_TRUE(Contains(root.SyslogLines(), "Invaild Argument (0 != *szPath)=[0]"));
}

}  // namespace
