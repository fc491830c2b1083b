// Drive bundles: a model's bundle configuration from the drive attribute
// database, the database's working copy, and whether a disk is a bundle SSD.
#include <sys/stat.h>

#include <string>
#include <vector>

#include "disk_machine.h"
#include "platform/sys.h"
#include "support/disk_emu.h"
#include "vlibc/errstate.h"

namespace {

using vxm::test::Contains;
using vxm::test::DiskMachine;
using vxm::test::SataDisk;

constexpr const char* kShipped = "/var/lib/drive_attribute/drive_attribute.db";
constexpr const char* kCopy = "/tmp/drive_attribute.db";

constexpr const char* kAttrs =
    R"("bundle_smart_attrs":{"avg_erase_count":{"id":173,"mask":"ffff","shift":0},)"
    R"("power_on_hour":{"id":9,"mask":"ffffffff","shift":0},)"
    R"("later_bad_block_count":{"id":5,"mask":"ff00","shift":8}})";

class DriveBundle : public DiskMachine {
 protected:
  DriveBundle() {
    auto d = SataDisk("sda");
    d.model = "  SAT5210-480G  ";
    d.rotational = 0;
    sysfs.AddDisk(d);
    root.Mkdir("/tmp");
  }
  void Db(const std::string& model) {
    root.Write(kShipped, std::string(R"({"SAT5210-480G":)") + model + "}");
  }
};

TEST_F(DriveBundle, ModelConfiguration) {
  struct Case {
    const char* name;
    const char* model;  // nullptr: no database at all
    int rc;
  };
  const std::string full =
      std::string(R"({"is_bundle":1,"bundle_reserve_1":7,"bad_block_cnt_thr":3,)") + kAttrs + "}";
  const std::string noThreshold =
      std::string(R"({"is_bundle":1,"bundle_reserve_1":7,)") + kAttrs + "}";
  const std::string noShift = R"({"is_bundle":1,"bundle_reserve_1":7,"bundle_smart_attrs":{)"
                              R"("avg_erase_count":{"id":173,"mask":"ffff","shift":0},)"
                              R"("power_on_hour":{"id":9,"mask":"ffffffff"},)"
                              R"("later_bad_block_count":{"id":5,"mask":"ff00","shift":8}}})";
  const std::string noReserve = std::string(R"({"is_bundle":1,)") + kAttrs + "}";
  const std::string noAttrs = R"({"is_bundle":1,"bundle_reserve_1":7})";
  const Case cases[] = {
      {"bundle model", full.c_str(), 0},
      {"bundle model without a threshold", noThreshold.c_str(), 0},
      {"not a bundle model", R"({"is_bundle":0})", 1},
      {"no bundle flag", R"({"bundle_reserve_1":7})", 1},
      {"attribute without shift", noShift.c_str(), -1},
      {"no reserve", noReserve.c_str(), -1},
      {"no attributes", noAttrs.c_str(), -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Db(c.model);
    root.Remove(kCopy);
    VORNDriveBundleModelConf* conf = nullptr;
    EXPECT_EQ(VORNDriveBundleModelConfGet("/dev/sda", &conf), c.rc);
    if (c.rc != 0) {
      EXPECT_EQ(conf, nullptr);
      continue;
    }
    ASSERT_NE(conf, nullptr);
    EXPECT_EQ(conf->bundleReserve1, 7);
    EXPECT_EQ(conf->badBlockCntThr, c.model == full.c_str() ? 3 : 0);
    // Each description went in front: the last read comes first.
    const VORNDriveBundleSmartAttr* a = conf->pAttrs;
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->kind, VORN_BUNDLE_ATTR_LATER_BAD_BLOCK_COUNT);
    EXPECT_EQ(a->id, 5);
    EXPECT_EQ(a->mask, 0xff00u);
    EXPECT_EQ(a->shift, 8);
    ASSERT_NE(a = a->pNext, nullptr);
    EXPECT_EQ(a->kind, VORN_BUNDLE_ATTR_POWER_ON_HOUR);
    EXPECT_EQ(a->mask, 0xffffffffu);
    ASSERT_NE(a = a->pNext, nullptr);
    EXPECT_EQ(a->kind, VORN_BUNDLE_ATTR_AVG_ERASE_COUNT);
    EXPECT_EQ(a->id, 173);
    EXPECT_EQ(a->pNext, nullptr);
    VORNDriveBundleModelConfFree(&conf);
    EXPECT_EQ(conf, nullptr);
  }
  EXPECT_TRUE(Contains(root.SyslogLines(), "Failed to get shift"));
  EXPECT_TRUE(Contains(root.SyslogLines(), "Failed to get bundle_reserve_1 in drive_attribute.db"));
}

TEST_F(DriveBundle, ModelMissingOrNoDatabase) {
  root.Write(kShipped, R"({"OTHER":{"is_bundle":1}})");
  VORNDriveBundleModelConf* conf = nullptr;
  EXPECT_EQ(VORNDriveBundleModelConfGet("/dev/sda", &conf), 2);
  EXPECT_EQ(VLIBCErrGet(), VLIBC_ERR_NOT_FOUND);
  root.Remove(kShipped);
  root.Remove(kCopy);
  EXPECT_EQ(VORNDriveBundleModelConfGet("/dev/sda", &conf), -1);
  EXPECT_TRUE(Contains(root.SyslogLines(), "drive_attribute.db not exits in cache and disk"));
  root.Write(kShipped, "{not json");
  EXPECT_EQ(VORNDriveAttributeDbModelGet("/dev/sda"), nullptr);
  EXPECT_EQ(VLIBCErrGet(), VLIBC_ERR_OPEN);
  // The out pointer must come in empty.
  VORNDriveBundleModelConf* taken = reinterpret_cast<VORNDriveBundleModelConf*>(&conf);
  EXPECT_EQ(VORNDriveBundleModelConfGet("/dev/sda", &taken), -1);
  EXPECT_EQ(VORNDriveBundleModelConfGet(nullptr, &conf), -1);
  EXPECT_EQ(VORNDriveAttributeDbModelGet(nullptr), nullptr);
  EXPECT_EQ(VLIBCErrGet(), VLIBC_ERR_BAD_PARAM);
}

TEST_F(DriveBundle, ModelNameFromTheCacheFirst) {
  root.Write(kShipped, R"({"CACHED MODEL":{"is_bundle":0}})");
  VORNDriveBundleModelConf* conf = nullptr;
  EXPECT_EQ(VORNDriveBundleModelConfGet("/dev/sda", &conf), 2);
  root.Write("/run/vornstorage/disks/sda/model", " CACHED MODEL\n");
  EXPECT_EQ(VORNDriveBundleModelConfGet("/dev/sda", &conf), 1);
}

TEST_F(DriveBundle, WorkingCopyInTmp) {
  Db(R"({"is_bundle":0})");
  VORNDriveBundleModelConf* conf = nullptr;
  EXPECT_EQ(VORNDriveBundleModelConfGet("/dev/sda", &conf), 1);
  ASSERT_TRUE(root.Exists(kCopy));
  EXPECT_EQ(root.Read(kCopy), root.Read(kShipped));
  // Later lookups read the copy.
  root.Write(kShipped, "{}");
  EXPECT_EQ(VORNDriveBundleModelConfGet("/dev/sda", &conf), 1);
}

TEST_F(DriveBundle, WorkingCopyNeverWrittenThroughALink) {
  Db(R"({"is_bundle":0})");
  root.Write("/etc/victim", "keep");
  ASSERT_EQ(vxm::sys::symlink(root.Host("/etc/victim").c_str(), kCopy), 0);
  VORNDriveBundleModelConf* conf = nullptr;
  EXPECT_EQ(VORNDriveBundleModelConfGet("/dev/sda", &conf), 1);
  EXPECT_EQ(root.Read("/etc/victim"), "keep");
  struct stat st;
  ASSERT_EQ(vxm::sys::lstat(kCopy, &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(root.Read(kCopy), root.Read(kShipped));
}

TEST_F(DriveBundle, BundleSsdAnswer) {
  struct Case {
    const char* name;
    const char* cached;  // nullptr: no cache file
    int rotational;
    int want;
  };
  const Case cases[] = {
      {"cached yes", "1\n", 0, 1},
      {"cached no", "0\n", 0, 0},
      {"cached other", "yes", 0, 0},
      // Without a cache: a spinning disk never is, whatever the database says.
      {"spinning", nullptr, 1, 0},
      // A solid-state disk must be supported by the installed build first.
      {"not known to be supported", nullptr, 0, 0},
  };
  Db(std::string(R"({"is_bundle":1,"bundle_reserve_1":7,)") + kAttrs + "}");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.cached) {
      root.Write("/run/vornstorage/disks/sda/is_bundle_ssd", c.cached);
    } else {
      root.Remove("/run/vornstorage/disks/sda/is_bundle_ssd");
    }
    sysfs.WriteBlockFile("sda", "queue/rotational", c.rotational ? "1\n" : "0\n");
    EXPECT_EQ(VORNDiskIsBundleSsd("/dev/sda"), c.want);
  }
  EXPECT_EQ(VORNDiskIsBundleSsd(nullptr), -1);
  EXPECT_EQ(VORNSsdBundleIsBundleSsd(nullptr), -1);
}

// Without a cached answer: a solid-state disk of a bundle model that the
// installed build supports.
TEST_F(DriveBundle, BundleSsdComputed) {
  Settings(
      "upnpmodelname=\"VX1621\"\nusbportcfg=\"0x30000\"\ninternalportcfg=\"0x3\"\n"
      "esataportcfg=\"0x0\"\n");
  root.Write("/etc.defaults/VERSION", "base=\"64570\"\nnano=\"0\"\n");
  vxm::test::PassThroughDisk disk(root, "sda");
  disk.Answer("identify", vxm::test::PassThroughDisk::Identify("S1", "FW1"));
  struct Case {
    const char* name;
    const char* level;
    const char* bundle;
    int want;
  };
  const std::string bundle = std::string(R"({"is_bundle":1,"bundle_reserve_1":7,)") + kAttrs + "}";
  const Case cases[] = {
      {"supported bundle model", "support", bundle.c_str(), 1},
      {"unverified bundle model", "unverified", bundle.c_str(), 0},
      {"supported other model", "support", R"({"is_bundle":0})", 0},
      {"supported, broken configuration", "support", R"({"is_bundle":1})", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    root.Write("/var/lib/disk-compatibility/vx1621_host_v7.db",
               std::string(R"({"disk_compatbility_info":{"SAT5210-480G":{"default":)") +
                   R"({"compatibility_interval":[{"compatibility":")" + c.level + "\"}]}}}}");
    Db(c.bundle);
    root.Remove(kCopy);
    EXPECT_EQ(VORNDiskIsBundleSsd("/dev/sda"), c.want);
  }
  EXPECT_TRUE(Contains(root.SyslogLines(), "Failed to get model conf for /dev/sda"));
}

// The bundle drives and SSDs among the machine's disks.
TEST(DriveBundleEnum, KindsOfBundle) {
  struct Case {
    const char* name;
    int kind;
    std::vector<std::string> want;
    int rc;
  };
  const Case cases[] = {
      {"the maker's drives", VORN_BUNDLE_DRIVE, {"/dev/sdb"}, 1},
      {"bundle SSDs", VORN_BUNDLE_SSD, {"/dev/sdc"}, 1},
      {"every disk", 0, {"/dev/sda", "/dev/sdb", "/dev/sdc"}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vxm::test::TestRoot root;
    vxm::test::SysfsBuilder sysfs(root);
    vxm::test::ForgetDiskAnswers();
    root.Write(VLIBC_DEFAULTS_CONF,
               "usbportcfg=\"0x30000\"\ninternalportcfg=\"0x7\"\nesataportcfg=\"0x0\"\n");
    root.Mkdir("/run");
    const char* vendors[] = {"ATA", "Vornimax", "ATA", "Vornimax"};
    const char* names[] = {"sda", "sdb", "sdc", "sysd1"};
    for (int i = 0; i < 4; ++i) {
      const std::string name = names[i];
      auto d = SataDisk(name, "", i + 1, i);
      d.vendor = vendors[i];
      d.model = "M" + name;
      d.dev = "8:" + std::to_string(16 * i);
      d.sectors = 1000;
      sysfs.AddDisk(d);
    }
    root.Write("/run/vornstorage/disks/sda/is_bundle_ssd", "0");
    root.Write("/run/vornstorage/disks/sdb/is_bundle_ssd", "0");
    root.Write("/run/vornstorage/disks/sdc/is_bundle_ssd", "1");
    VORNDiskInfoList* list = nullptr;
    EXPECT_EQ(VORNDriveBundleDiskEnum(&list, c.kind), c.rc);
    std::vector<std::string> got;
    for (const VORNDiskInfoList* n = list; n; n = n->next) got.emplace_back(n->pInfo->path);
    EXPECT_EQ(got, c.want);
    VORNDriveBundleDiskEnumFree(list);
    vxm::test::ForgetDiskAnswers();
  }
  EXPECT_EQ(VORNDriveBundleDiskEnum(nullptr, 1), -1);
}

}  // namespace
