// Cluster file-system membership, roles and the brick test of a volume.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/root.h"
#include "vlibc/conf.h"
#include "volume/volume.h"

namespace {

using vxm::test::Contains;
using vxm::test::TestRoot;

using Pairs = std::vector<std::pair<std::string, std::string>>;

struct Member {
  const char* joined;   // join_vxm_cms; nullptr: no such key; "DIR": the file cannot be read
  const char* package;  // the package's settings; nullptr: no package
};

void MakeMember(const TestRoot& root, const Member& m) {
  if (m.joined && std::string(m.joined) == "DIR") {
    root.Mkdir("/etc/vorninfo.conf");
  } else if (m.joined) {
    root.WriteKeyValues("/etc/vorninfo.conf", {{"join_vxm_cms", m.joined}});
  }
  if (m.package) root.Write(VORN_GLUSTER_CONF, m.package);
}

TEST(GlusterRole, RolesOfMembers) {
  struct Case {
    const char* name;
    Member m;
    int role, nodeRole, storage;
  };
  const Case cases[] = {
      {"storage node", {"yes", "role=3\ngluster_id=c1\n"}, 3, 3, 1},
      {"role 2 is no storage node", {"yes", "role=2\ngluster_id=c1\n"}, 2, 2, 0},
      {"role 17 is no role", {"yes", "role=17\ngluster_id=c1\n"}, 0, 0, 0},
      {"role 0 is no role", {"yes", "role=0\ngluster_id=c1\n"}, 0, 0, 0},
      {"without identity", {"yes", "role=3\n"}, 3, 0, 0},
      {"not joined", {"no", "role=3\ngluster_id=c1\n"}, 3, 0, 0},
      {"join key absent", {nullptr, "role=3\ngluster_id=c1\n"}, 3, 0, 0},
      {"settings unreadable", {"DIR", "role=3\ngluster_id=c1\n"}, 3, 0, 0},
      {"no package", {"yes", nullptr}, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestRoot root;
    MakeMember(root, c.m);
    EXPECT_EQ(VORNGlusterRoleGet(), c.role);
    EXPECT_EQ(VORNGlusterNodeRoleGet(), c.nodeRole);
    EXPECT_EQ(VORNGlusterIsStorageNode(), c.storage);
    EXPECT_EQ(VORNGlusterRoleMaskTest(2), c.nodeRole & 2 ? 1 : 0);
  }
}

TEST(GlusterRole, ConfAndIdentity) {
  TestRoot root;
  EXPECT_EQ(VORNGlusterConfGet(nullptr, nullptr, 0), -1);
  EXPECT_TRUE(Contains(root.SyslogLines(), "Bad Parameter"));
  char id[64];
  EXPECT_EQ(VORNGlusterConfGet("role", id, sizeof id), 0);  // no package

  // A folder in place of the settings file counts as no package.
  root.Mkdir(VORN_GLUSTER_CONF);
  EXPECT_EQ(VORNGlusterConfGet("role", id, sizeof id), 0);
  root.Remove(VORN_GLUSTER_CONF);

  MakeMember(root, {"no", "role=1\ngluster_id=cluster-7\n"});
  char small[32];
  EXPECT_EQ(VORNGlusterIdGet(small, sizeof small), 0);  // not joined
  MakeMember(root, {"yes", "role=1\ngluster_id=cluster-7\n"});
  EXPECT_EQ(VORNGlusterIdGet(small, sizeof small), -1);
  EXPECT_EQ(VORNGlusterIdGet(nullptr, 64), -1);
  ASSERT_GT(VORNGlusterIdGet(id, sizeof id), 0);
  EXPECT_STREQ(id, "cluster-7");
}

TEST(GlusterBricks, VolumesHoldingBricks) {
  struct Case {
    const char* name;
    const char* path;
    const char* entry;  // made in the volume's root; nullptr: none
    bool storage, dualHead;
    int rc;
  };
  const Case cases[] = {
      {"brick folder", "/volume1/share", "/volume1/@brick_gv0", true, false, 1},
      {"brick file", "/volume1", "/volume1/x@brick", true, false, 1},
      {"no brick", "/volume1", "/volume1/@other", true, false, 0},
      {"not a storage node", "/volume1", "/volume1/@brick_gv0", false, false, 0},
      {"usb volume never", "/volumeUSB1/usbshare1/a", "/volumeUSB1/usbshare1/@brick", true, false,
       0},
      {"expansion unit on a dual-head machine", "/volumeX2", "/volumeX2/@brick", true, true, 1},
      {"expansion unit elsewhere", "/volumeX2", "/volumeX2/@brick", true, false, 0},
      {"no such volume folder", "/volume4", nullptr, true, false, -1},
      {"unsupported path", "/home/x", nullptr, true, false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestRoot root;
    MakeMember(root, {"yes", c.storage ? "role=1\ngluster_id=c\n" : "role=2\ngluster_id=c\n"});
    if (c.dualHead) root.WriteKeyValues(VLIBC_DEFAULTS_CONF, {{"support_dual_head", "yes"}});
    VLIBCConfResetCache();
    if (c.entry) root.Mkdir(c.entry);
    EXPECT_EQ(VORNVolumeIsUsedByGlusterfs(c.path), c.rc);
  }
  TestRoot root;
  EXPECT_EQ(VORNVolumeIsUsedByGlusterfs(nullptr), -1);
  EXPECT_TRUE(Contains(root.SyslogLines(), "Bad Parameter."));
  VLIBCConfResetCache();
}

}  // namespace
