#include "updater/space_check.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <utility>

#include "support/root.h"
#include "updater/machine.h"
#include "updater/partition.h"
#include "updater/staging_fixture.h"
#include "updater/updater.h"
#include "vlibc/conf.h"

namespace {

using updt_test::StubSfdisk;
using vxm::test::Contains;
using vxm::test::TestRoot;

void Settings(const TestRoot& root, bool raid, bool ali) {
  root.Write("/etc.defaults/vorninfo.conf", std::string("supportraid=\"") + (raid ? "yes" : "no") +
                                                "\"\nali_vxm=\"" + (ali ? "yes" : "no") + "\"\n");
  VLIBCConfResetCache();
}

TEST(SysPartitionSize, PartitionGeometries) {
  struct Case {
    const char* name;
    bool ali;
    std::map<int, std::pair<uint64_t, int64_t>> parts;
    int64_t need;
    int ok;
    const char* line;
  };
  const Case cases[] = {
      {"margin exactly met", false, {{1, {2048, 1000000}}, {3, {100, 1}}}, 489760, 1, nullptr},
      {"one KiB more",
       false,
       {{1, {2048, 1000000}}, {3, {100, 1}}},
       489761,
       0,
       "System Partition is not sufficient. (500000 < 500001)"},
      {"resizable 273042", false, {{1, {2048, 273042}}, {3, {1333332, 1}}}, 351191, 1, nullptr},
      {"resizable 273042, one more",
       false,
       {{1, {2048, 273042}}, {3, {1333332, 1}}},
       351192,
       0,
       "System Partition is not sufficient. (361431 < 361432)"},
      {"resizable 530082", false, {{1, {2048, 530082}}, {3, {1333332, 1}}}, 351191, 1, nullptr},
      {"start at the bound",
       false,
       {{1, {2048, 273042}}, {3, {1333331, 1}}},
       126281,
       1,
       "System Partition is not resizeable. (1333331)"},
      {"start at the bound, one more",
       false,
       {{1, {2048, 273042}}, {3, {1333331, 1}}},
       126282,
       0,
       "System Partition is not sufficient. (136521 < 136522)"},
      {"other size after the bound",
       false,
       {{1, {2048, 273044}}, {3, {1333332, 1}}},
       126283,
       0,
       "(136522 < 136523)"},
      {"ali_vxm partitions", true, {{5, {2048, 530082}}, {7, {2000000, 1}}}, 351191, 1, nullptr},
      {"no system partition row",
       false,
       {{3, {1333332, 1}}},
       1,
       0,
       "RCPartitionConfigs(/dev/sda1) failed"},
      {"no row for the start",
       false,
       {{1, {2048, 530082}}},
       254801,
       1,
       "RCPartitionConfigs(/dev/sda3) failed"},
      {"need beyond 64 bits",
       false,
       {{1, {2048, 1000000}}, {3, {100, 1}}},
       INT64_MAX,
       0,
       "System Partition is not sufficient. (500000 < 9223372036854775807)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestRoot root;
    Settings(root, false, c.ali);
    StubSfdisk(root, c.parts);
    EXPECT_EQ(UPDTCheckSysPartitionSize(c.need), c.ok);
    if (c.line) {
      EXPECT_TRUE(Contains(root.SyslogLines(), c.line));
    }
  }
  VLIBCConfResetCache();
}

TEST(SysPartitionSize, RaidDevice) {
  TestRoot root;
  Settings(root, true, false);
  EXPECT_EQ(UPDTCheckSysPartitionSize(1), 0);
  EXPECT_TRUE(Contains(root.SyslogLines(), "Failed to open [/dev/md0]"));
  root.Write("/dev/md0", "");
  // 2 GiB and a byte: the capacity is rounded down to 2097152 KiB.
  ASSERT_EQ(::truncate(root.Host("/dev/md0").c_str(), (2LL << 30) + 1), 0);
  EXPECT_EQ(UPDTCheckSysPartitionSize(2097152 - 10240), 1);
  EXPECT_EQ(UPDTCheckSysPartitionSize(2097152 - 10240 + 1), 0);
  EXPECT_TRUE(Contains(root.SyslogLines(), "(2097152 < 2097153)"));
  VLIBCConfResetCache();
}

// The sample machine with a system partition that takes the patch.
struct Analysis {
  TestRoot root;
  explicit Analysis(int build = 42218) {
    UPDTResetSettings();
    updt_test::MakeMachine(root);
    updt_test::SetKey(root, "/etc.defaults/VERSION", "buildnumber", std::to_string(build));
    StubSfdisk(root, {{1, {2048, 2000000}}, {3, {100, 1}}});
    root.LinkTool("/bin/mkdir");
    updt_test::StubMountTools(root);
    VLIBCConfResetCache();
  }
  ~Analysis() {
    UPDTResetSettings();
    VLIBCConfResetCache();
  }
  int Run(int flag) {
    UPDTPatchVersion patch;
    std::memset(&patch, 0x5a, sizeof patch);
    int r = CheckPackageSize(flag, &patch);
    extract = patch.extractsize;
    return r;
  }
  void Volumes(const std::string& mounts) const { root.Write("/proc/mounts", mounts); }
  // kb free to every user, and `reserved` more to root alone.
  void Free(const std::string& mp, long long kb, long long reserved = 0) const {
    root.Mkdir(mp);
    root.AddStatfs(mp, "btrfs", 1024, (kb + reserved) * 4, kb + reserved, kb);
  }
  std::string Message() const {
    return root.Exists("/tmp/update.message") ? root.Read("/tmp/update.message") : "";
  }
  bool RootMounted() const {
    return root.Exists("/proc/mounts") &&
           root.Read("/proc/mounts").find(" /tmpRoot ") != std::string::npos;
  }
  int64_t extract = 0;
};

TEST(CheckPackageSize, RunningSystemChecks) {
  struct Case {
    const char* name;
    std::function<void(const TestRoot&)> setup;
    int rc;
    const char* line;
    const char* message;
  };
  const char* kSysMsg = updt_test::kSystemVolumeMessage;
  const Case cases[] = {
      {"all good", [](const TestRoot&) {}, 0, nullptr, ""},
      {"unique differs in case only",
       [](const TestRoot& r) {
         updt_test::SetKey(r, "/volume1/upd@te/VERSION", "unique", "VXM_Armada_DS2");
       },
       0, nullptr, ""},
      {"another model",
       [](const TestRoot& r) {
         updt_test::SetKey(r, "/volume1/upd@te/VERSION", "unique", "vxm_x");
       },
       12, "Org Unique = [vxm_armada_ds2], New Unique=[vxm_x]", ""},
      {"system partition too small",
       [](const TestRoot& r) {
         StubSfdisk(r, {{1, {2048, 400000}}, {3, {100, 1}}});
       },
       16, "System Partition is not sufficient. (200000 < 422240)", kSysMsg},
      {"extract size beyond 64 bits with the margin",
       [](const TestRoot& r) {
         updt_test::SetKey(r, "/volume1/upd@te/VERSION", "extractsize", "9223372036854775800");
       },
       16, "System Partition is not sufficient.", kSysMsg},
      {"no patch VERSION", [](const TestRoot& r) { r.Remove("/volume1/upd@te/VERSION"); }, 7,
       nullptr, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Analysis a;
    c.setup(a.root);
    EXPECT_EQ(a.Run(0), c.rc);
    if (c.line) {
      EXPECT_TRUE(Contains(a.root.SyslogLines(), c.line));
    }
    EXPECT_EQ(a.Message(), c.message);
    // Not the installation environment: the root partition is left alone.
    EXPECT_TRUE(a.root.StubCalls("/bin/mount").empty());
    EXPECT_TRUE(a.root.StubCalls("/bin/umount").empty());
  }
  Analysis a;
  EXPECT_EQ(a.Run(0), 0);
  EXPECT_EQ(a.extract, 412000);  // the record stays filled for the caller
}

TEST(CheckPackageSize, PackageRoomOnInternalVolumes) {
  struct Case {
    const char* name;
    int build;
    const char* packages;  // packageextractsize
    std::string mounts;
    std::vector<std::pair<std::string, long long>> free;
    int rc;
    const char* message;  // the MB figure, or nullptr
    bool countLine;
    long long reserved = 0;  // KiB each volume keeps for root
  };
  const std::string v1 = "/dev/vg1/lv /volume1 btrfs rw,relatime 0 0\n";
  const std::string v2 = "/dev/vg2/lv /volume2 btrfs rw,relatime 0 0\n";
  const std::string usb = "/dev/sdq1 /volumeUSB1/usbshare vfat rw 0 0\n";
  const std::string sata = "/dev/sdr1 /volumeSATA1/satashare ext4 rw 0 0\n";
  const Case cases[] = {
      {"exactly twice is not enough",
       7000,
       "180000",
       v1,
       {{"/volume1", 360000}},
       16,
       "352.00",
       true},
      {"one KiB more is", 7000, "180000", v1, {{"/volume1", 360001}}, 0, nullptr, true},
      // Free to root alone, the one KiB more is not room.
      {"a KiB kept for root", 7000, "180000", v1, {{"/volume1", 360000}}, 16, "352.00", true, 1},
      {"only external volumes", 7000, "180000", usb + sata, {}, 0, nullptr, false},
      {"read-only internal volume is not listed",
       7000,
       "180000",
       "/dev/vg1/lv /volume1 btrfs ro,relatime 0 0\n" + usb,
       {{"/volume1", 0}},
       0,
       nullptr,
       false},
      {"the second internal volume has room",
       7000,
       "180000",
       usb + v1 + v2,
       {{"/volume1", 10}, {"/volume2", 999999}},
       0,
       nullptr,
       true},
      {"no room anywhere",
       7000,
       "180000",
       usb + v1 + v2,
       {{"/volume1", 10}, {"/volume2", 20}},
       16,
       "352.00",
       true},
      {"nothing to unpack and no room", 7000, "0", v1, {{"/volume1", 0}}, 16, "1.00", true},
      {"a size that doubles beyond 64 bits",
       7000,
       "9223372036854775807",
       v1,
       {{"/volume1", 1LL << 40}},
       16,
       "18014398509481984.00",
       true},
      {"a newer build skips the check", 7278, "180000", v1, {{"/volume1", 0}}, 0, nullptr, false},
      {"build 7277 is checked", 7277, "180000", v1, {{"/volume1", 0}}, 16, "352.00", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Analysis a(c.build);
    updt_test::SetKey(a.root, "/volume1/upd@te/VERSION", "packageextractsize", c.packages);
    a.Volumes(c.mounts);
    for (const auto& [mp, kb] : c.free) a.Free(mp, kb, c.reserved);
    EXPECT_EQ(a.Run(1), c.rc);
    auto log = a.root.SyslogLines();
    EXPECT_EQ(Contains(log, "[CheckPackageSize] Find ["), c.countLine);
    EXPECT_EQ(Contains(log, c.rc == 0 ? "CheckPackageSize, err=0" : "CheckPackageSize, err=-1"),
              c.build <= 7277);
    if (c.message) {
      EXPECT_EQ(a.Message(),
                std::string("extramsg=\"Insufficient capacity for update. Please make sure the "
                            "volume has at least ") +
                    c.message + " MB available.\"\n");
    } else {
      EXPECT_EQ(a.Message(), "");
    }
    // Mounted only when the analysis got that far; unmounted on every path.
    EXPECT_EQ(a.root.StubCalls("/bin/mount").size(), c.rc == 0 ? 1u : 0u);
    EXPECT_EQ(a.root.StubCalls("/bin/umount").size(), 1u);
    EXPECT_FALSE(a.RootMounted());
  }
}

TEST(CheckPackageSize, SystemOnDisk) {
  struct Case {
    const char* name;
    std::function<void(const TestRoot&)> setup;
    int rc;
    size_t mounts, umounts;
  };
  const Case cases[] = {
      {"no system on the disk", [](const TestRoot&) {}, 0, 1, 1},
      {"older system on the disk",
       [](const TestRoot& r) {
         r.Write("/tmpRoot/etc.defaults/VERSION", updt_test::FixtureText("etc.defaults/VERSION"));
         r.Write("/tmpRoot/etc.defaults/vorninfo.conf",
                 updt_test::FixtureText("etc.defaults/vorninfo.conf"));
       },
       0, 1, 1},
      {"newer system on the disk",
       [](const TestRoot& r) {
         r.Write("/tmpRoot/etc.defaults/VERSION", updt_test::FixtureText("etc.defaults/VERSION"));
         r.Write("/tmpRoot/etc.defaults/vorninfo.conf",
                 updt_test::FixtureText("etc.defaults/vorninfo.conf"));
         updt_test::SetKey(r, "/tmpRoot/etc.defaults/VERSION", "buildnumber", "99999");
       },
       10, 1, 1},
      {"root partition cannot be mounted",
       [](const TestRoot& r) { updt_test::StubMountTools(r, 32); }, 5, 1, 1},
      // Say by a run that was cut off: it goes as well.
      {"root partition mounted before the run",
       [](const TestRoot& r) {
         r.Write("/proc/mounts", r.Read("/proc/mounts") + "/dev/sda1 /tmpRoot ext4 rw 0 0\n");
         r.AddStatfs("/tmpRoot", "ext4", 4096, 100, 50, 50);
       },
       0, 0, 1},
      {"another model, root partition mounted before the run",
       [](const TestRoot& r) {
         r.AddMount("/dev/sda1", "/tmpRoot", "ext4");
         updt_test::SetKey(r, "/volume1/upd@te/VERSION", "unique", "x");
       },
       12, 0, 1},
      {"no patch VERSION, root partition mounted before the run",
       [](const TestRoot& r) {
         r.AddMount("/dev/sda1", "/tmpRoot", "ext4");
         r.Remove("/volume1/upd@te/VERSION");
       },
       7, 0, 1},
      {"volume list unreadable",
       [](const TestRoot& r) {
         updt_test::SetKey(r, "/etc.defaults/VERSION", "buildnumber", "7000");
         r.Remove("/proc/mounts");
       },
       16, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Analysis a;
    a.root.Mkdir("/tmpRoot");
    c.setup(a.root);
    EXPECT_EQ(a.Run(1), c.rc);
    EXPECT_EQ(a.root.StubCalls("/bin/mount").size(), c.mounts);
    EXPECT_EQ(a.root.StubCalls("/bin/umount").size(), c.umounts);
    EXPECT_FALSE(a.RootMounted());
    if (c.rc == 5) {
      EXPECT_TRUE(Contains(a.root.SyslogLines(), "fail to mount root partition at /tmpRoot"));
    }
  }
}

}  // namespace
