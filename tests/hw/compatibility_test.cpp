// The disk compatibility database: which database a disk's place selects,
// how a model and firmware are found in it, and the verdict of a time line
// for a build.
#include <json-c/json.h>

#include <string>

#include "disk_machine.h"
#include "hw/compat/compat_internal.h"
#include "support/disk_emu.h"

namespace {

using vxm::test::Contains;
using vxm::test::DiskMachine;
using vxm::test::PassThroughDisk;
using vxm::test::SataDisk;
using vxm::test::SysfsBuilder;

struct Json {
  json_object* p;
  explicit Json(const char* text) : p(json_tokener_parse(text)) {}
  ~Json() { json_object_put(p); }
};

class Compatibility : public DiskMachine {};

TEST_F(Compatibility, TimelineGivesTheIntervalOfTheVersion) {
  constexpr const char* kThree =
      R"({"vxm_ver":["100.0","200.0"],"compatibility_interval":[{"compatibility":"support"},)"
      R"({"compatibility":"unverified"},{"compatibility":"not_support"}]})";
  struct Case {
    const char* name;
    const char* timeline;
    const char* version;
    int rc;
    int level;
    const char* line;
  };
  const Case cases[] = {
      {"below the first", kThree, "99.5", 0, VORN_DISK_COMPAT_SUPPORT, nullptr},
      {"at the first", kThree, "100.0", 0, VORN_DISK_COMPAT_UNVERIFIED, nullptr},
      {"between", kThree, "150.3", 0, VORN_DISK_COMPAT_UNVERIFIED, nullptr},
      {"after the last", kThree, "250.0", 0, VORN_DISK_COMPAT_NOT_SUPPORT, nullptr},
      // Nano numbers are numbers: 10 is above 2, not 0.10 below 0.2.
      {"nano 10 above nano 2",
       R"({"vxm_ver":["64570.2"],"compatibility_interval":[{"compatibility":"support"},)"
       R"({"compatibility":"not_support"}]})",
       "64570.10", 0, VORN_DISK_COMPAT_NOT_SUPPORT, nullptr},
      {"nano 1 below nano 2",
       R"({"vxm_ver":["64570.2"],"compatibility_interval":[{"compatibility":"support"},)"
       R"({"compatibility":"not_support"}]})",
       "64570.1", 0, VORN_DISK_COMPAT_SUPPORT, nullptr},
      {"no thresholds", R"({"compatibility_interval":[{"compatibility":"support"}]})", "1.0", 0,
       VORN_DISK_COMPAT_SUPPORT, nullptr},
      {"counts do not match",
       R"({"vxm_ver":["1.0","2.0"],"compatibility_interval":[{"compatibility":"support"},)"
       R"({"compatibility":"support"}]})",
       "1.0", -1, VORN_DISK_COMPAT_NO_ANSWER, "length does not match"},
      {"nothing in it", R"({"vxm_ver":[],"compatibility_interval":[]})", "1.0", -1,
       VORN_DISK_COMPAT_NO_ANSWER, nullptr},
      {"neither member", R"({"other":1})", "1.0", -1, VORN_DISK_COMPAT_NO_ANSWER, nullptr},
      {"a threshold that does not parse is passed over",
       R"({"vxm_ver":["x","200.0"],"compatibility_interval":[{"compatibility":"support"},)"
       R"({"compatibility":"unverified"},{"compatibility":"not_support"}]})",
       "150.0", 0, VORN_DISK_COMPAT_UNVERIFIED,
       "Failed to transform timetag: x from char to float"},
      {"a version that does not parse counts as 0", kThree, "new", 0, VORN_DISK_COMPAT_SUPPORT,
       "unexpected input string: new"},
      {"another word", R"({"compatibility_interval":[{"compatibility":"maybe"}]})", "1.0", 0,
       VORN_DISK_COMPAT_UNVERIFIED, nullptr},
      {"no word", R"({"compatibility_interval":[{"note":"x"}]})", "1.0", 0,
       VORN_DISK_COMPAT_NO_ANSWER, "Failed to get compatibility From Node"},
      {"a null word", R"({"compatibility_interval":[{"compatibility":null}]})", "1.0", 0,
       VORN_DISK_COMPAT_NO_ANSWER, "Failed to get compatibility From Node"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Json timeline(c.timeline);
    ASSERT_NE(timeline.p, nullptr);
    int level = -7;
    EXPECT_EQ(VORNDiskCompatibilityTimelineGet(timeline.p, c.version, &level), c.rc);
    if (c.rc == 0) {
      EXPECT_EQ(level, c.level);
    }
    if (c.line) {
      EXPECT_TRUE(Contains(root.SyslogLines(), c.line)) << c.line;
    }
  }
  int level = 0;
  EXPECT_EQ(VORNDiskCompatibilityTimelineGet(nullptr, "1.0", &level), -1);
  EXPECT_TRUE(Contains(root.SyslogLines(), "Invalid Input"));
}

TEST_F(Compatibility, ModelAndFirmwareFound) {
  Json info(R"({
    "WD40EFRX-68N32N0": {"default": {"compatibility_interval": [{"compatibility": "support"}]}},
    "WD40.*": {"default": {"compatibility_interval": [{"compatibility": "not_support"}]}},
    "ST[0-9]+NM": {
      "SN04": {"compatibility_interval": [{"compatibility": "not_support"}]},
      "default": {"compatibility_interval": [{"compatibility": "support"}]}},
    "HUS.*": {"SN01": {"compatibility_interval": [{"compatibility": "support"}]}},
    "HUH7": {"default": {}}
  })");
  ASSERT_NE(info.p, nullptr);
  struct Case {
    const char* model;
    const char* firmware;
    int level;
    const char* line;
  };
  const Case cases[] = {
      // An exact key wins over a pattern.
      {"WD40EFRX-68N32N0", "82.00A82", VORN_DISK_COMPAT_SUPPORT, nullptr},
      // The pattern.
      {"WD40EFAX-68JH4N0", "82.00A82", VORN_DISK_COMPAT_NOT_SUPPORT, nullptr},
      // Patterns ignore case.
      {"wd40efax", "x", VORN_DISK_COMPAT_NOT_SUPPORT, nullptr},
      // Anywhere in the model, the firmware's own time line.
      {"XST4000NM0035", "SN04", VORN_DISK_COMPAT_NOT_SUPPORT, nullptr},
      // The default time line.
      {"XST4000NM0035", "SN05", VORN_DISK_COMPAT_SUPPORT, nullptr},
      {"HUS726T4TALA6L4", "SN02", VORN_DISK_COMPAT_NO_ANSWER,
       "There's no default firmware for disk model info"},
      {"HUH7", "A", VORN_DISK_COMPAT_NO_ANSWER,
       "Failed to get default time line for disk model HUH7 firmware A"},
      // Not listed.
      {"SAMSUNG 870", "A", VORN_DISK_COMPAT_UNVERIFIED, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    EXPECT_EQ(vxm::hw::ModelCompatibility(info.p, c.model, c.firmware, "64570.0"), c.level);
    if (c.line) {
      EXPECT_TRUE(Contains(root.SyslogLines(), c.line)) << c.line;
      EXPECT_TRUE(Contains(root.SyslogLines(), "Failed to get compatibility info"));
    }
  }
}

TEST_F(Compatibility, DatabaseOfTheDisksPlace) {
  constexpr const char* kPorts =
      "usbportcfg=\"0x30000\"\ninternalportcfg=\"0xf\"\nesataportcfg=\"0x10\"\n";
  struct Case {
    const char* name;
    const char* settings;
    const char* disk;
    int rc;
    const char* want;
  };
  const Case cases[] = {
      {"in the machine", "upnpmodelname=\" VX1621 \"\n", "/dev/sda", 0,
       "/var/lib/disk-compatibility/vx1621_host_v7.db"},
      // The unit that can't be looked up is named Enclosure-5; the number goes.
      {"in an expansion unit", "upnpmodelname=\"VX1621\"\n", "/dev/sdea", 0,
       "/var/lib/disk-compatibility/enclosure_v7.db"},
      {"in an expansion unit, units share the machine's database",
       "upnpmodelname=\"VX1621\"\nsupport_vorndrive_ability=\"yes\"\n", "/dev/sdea", 0,
       "/var/lib/disk-compatibility/vx1621_host_v7.db"},
      {"on a model 3 card", "upnpmodelname=\"VX1621\"\n", "/dev/nvme0n1", 0,
       "/var/lib/disk-compatibility/vx1621_osmira_v7.db"},
      {"no machine model", "", "/dev/sda", -1, nullptr},
  };
  const auto ids = [](const char* v, const char* d, const char* sv, const char* sd) {
    return SysfsBuilder::Pci{
        .vendor = v, .device = d, .subsystemVendor = sv, .subsystemDevice = sd, .config = {}};
  };
  sysfs.AddDisk(SataDisk("sda"));
  std::string r = sysfs.AddPci("", "0000:00:1c.0", ids("0x8086", "0x1902", "0x8086", "0x0"));
  std::string up = sysfs.AddPci(r, "0000:06:00.0", ids("0x1b21", "0x2824", "0x1f3b", "0x3001"));
  std::string down = sysfs.AddPci(up, "0000:07:00.0", ids("0x1b21", "0x2824", "0x0", "0x0"));
  sysfs.AddNvme("nvme0n1",
                sysfs.AddPci(down, "0000:08:00.0", ids("0x144d", "0xa808", "0x144d", "0x0")));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Settings(std::string(kPorts) + c.settings);
    char path[4095] = "";
    EXPECT_EQ(VORNDiskCompatibilityDbPathGet(c.disk, path, sizeof path), c.rc);
    if (c.want) {
      EXPECT_STREQ(path, c.want);
    }
  }
  EXPECT_TRUE(Contains(root.SyslogLines(), "Failed to get value of upnpmodelname"));
  char small[20];
  Settings(std::string(kPorts) + "upnpmodelname=\"VX1621\"\n");
  EXPECT_EQ(VORNDiskCompatibilityDbPathGet("/dev/sda", small, sizeof small), -1);
}

TEST_F(Compatibility, InstalledBuild) {
  struct Case {
    const char* version;
    int rc, build, nano;
    const char* line;
  };
  const Case cases[] = {
      {"base=\"64570\"\nnano=\"3\"\n", 0, 64570, 3, nullptr},
      {"base=\"64570\"\nnano=\"x3\"\n", 0, 64570, 0, "Fail to get nano from x3"},
      {"base=\"b\"\nnano=\"3\"\n", 0, 0, 3, "Fail to get build number from b"},
      {"base=\"64570\"\n", -1, 0, 0, "Failed to get VXM nano number"},
      {"nano=\"3\"\n", -1, 0, 0, "Failed to get VXM base number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    root.Write("/etc.defaults/VERSION", c.version);
    int build = 0, nano = 0;
    EXPECT_EQ(VORNDiskCompatibilityVersionGet(&build, &nano), c.rc);
    if (c.rc == 0) {
      EXPECT_EQ(build, c.build);
      EXPECT_EQ(nano, c.nano);
    }
    if (c.line) {
      EXPECT_TRUE(Contains(root.SyslogLines(), c.line)) << c.line;
    }
  }
  EXPECT_EQ(VORNDiskCompatibilityVersionGet(nullptr, nullptr), -1);
  EXPECT_EQ(VORNDiskCompatibilityGetCurrent("/dev/sda", 1), VORN_DISK_COMPAT_NO_ANSWER);
  EXPECT_TRUE(Contains(root.SyslogLines(), "Fail to get vxm version from /etc.defaults/VERSION"));
}

TEST_F(Compatibility, ChecksOffUnlessForced) {
  Settings("upnpmodelname=\"VX1621\"\n");
  EXPECT_EQ(VORNDiskCompatibilityGet("/dev/sda", 64570, 0, 0), VORN_DISK_COMPAT_CHECK_OFF);
  EXPECT_EQ(VORNDiskCompatibilityGet(nullptr, 64570, 0, 1), VORN_DISK_COMPAT_NO_ANSWER);
  EXPECT_TRUE(Contains(root.SyslogLines(), "Invalid argument"));
  // Forced, the disk is asked: none is there.
  EXPECT_EQ(VORNDiskCompatibilityGet("/dev/sda", 64570, 0, 1), VORN_DISK_COMPAT_NO_ANSWER);
  EXPECT_TRUE(Contains(root.SyslogLines(), "Failed to get Disk Model name /dev/sda"));
}

TEST_F(Compatibility, JsonAccessors) {
  Json o(R"({"s":"text","a":[1],"n":5})");
  char buf[5];
  EXPECT_EQ(VORNJsonStringGet(o.p, "s", buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "text");
  EXPECT_EQ(VORNJsonStringGet(o.p, "missing", buf, sizeof buf), -1);
  EXPECT_EQ(VORNJsonStringGet(o.p, "s", buf, -1), -1);
  EXPECT_EQ(VORNJsonStringGet(nullptr, "s", buf, sizeof buf), -1);
  json_object* array = nullptr;
  EXPECT_EQ(VORNJsonArrayGet(o.p, "a", &array), 0);
  EXPECT_EQ(json_object_array_length(array), 1u);
  EXPECT_EQ(VORNJsonArrayGet(o.p, "n", &array), -1);
}

// The whole lookup for a disk of the machine that answers its identity.
TEST_F(Compatibility, DiskLookedUp) {
  constexpr const char* kDb = "/var/lib/disk-compatibility/vx1621_host_v7.db";
  constexpr const char* kTimeline =
      R"({"disk_compatbility_info":{"WDC WD40EFRX-68N32N0":{"82.00A82":{)"
      R"("vxm_ver":["64570.2"],"compatibility_interval":[{"compatibility":"support"},)"
      R"({"compatibility":"not_support"}]}}}})";
  struct Case {
    const char* name;
    const char* vendor;
    const char* db;  // nullptr: no database file
    int build, nano;
    int want;
    const char* line;
  };
  const Case cases[] = {
      {"supported before the threshold", "ATA", kTimeline, 64570, 1, VORN_DISK_COMPAT_SUPPORT,
       nullptr},
      {"not supported from it", "ATA", kTimeline, 64570, 10, VORN_DISK_COMPAT_NOT_SUPPORT, nullptr},
      {"the maker's own drive", "Vornimax", kTimeline, 64571, 0, VORN_DISK_COMPAT_NOT_SUPPORT_OWN,
       nullptr},
      {"a model not listed, the maker's own", "Vornimax", R"({"disk_compatbility_info":{}})", 64570,
       0, VORN_DISK_COMPAT_UNVERIFIED, nullptr},
      {"no database", "ATA", nullptr, 64570, 0, VORN_DISK_COMPAT_NO_ANSWER,
       "Compatibility database /var/lib/disk-compatibility/vx1621_host_v7.db is not exist"},
      {"not JSON", "ATA", "{", 64570, 0, VORN_DISK_COMPAT_NO_ANSWER,
       "Failed to load Compatibility database"},
      {"not an object", "ATA", "[1]", 64570, 0, VORN_DISK_COMPAT_NO_ANSWER,
       "Failed to load Compatibility database"},
      {"without the info object", "ATA", R"({"disk_compatibility_info":{}})", 64570, 0,
       VORN_DISK_COMPAT_NO_ANSWER, "Failed to parse compatibility database"},
  };
  Settings(
      "upnpmodelname=\"VX1621\"\nusbportcfg=\"0x30000\"\ninternalportcfg=\"0x3\"\n"
      "esataportcfg=\"0x0\"\nsupport_disk_compatibility=\"yes\"\n");
  PassThroughDisk disk(root, "sda");
  disk.Answer("identify", PassThroughDisk::Identify("WD-1234", "82.00A82"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto d = SataDisk("sda");
    d.vendor = c.vendor;
    d.model = "WDC WD40EFRX-68N32N0   ";
    sysfs.AddDisk(d);
    if (c.db) {
      root.Write(kDb, c.db);
    } else {
      root.Remove(kDb);
    }
    EXPECT_EQ(VORNDiskCompatibilityGet("/dev/sda", c.build, c.nano, 0), c.want);
    if (c.line) {
      EXPECT_TRUE(Contains(root.SyslogLines(), c.line)) << c.line;
    }
  }
  // The installed build.
  root.Write(kDb, kTimeline);
  root.Write("/etc.defaults/VERSION", "base=\"64570\"\nnano=\"12\"\n");
  EXPECT_EQ(VORNDiskCompatibilityGetCurrent("/dev/sda", 0), VORN_DISK_COMPAT_NOT_SUPPORT);
  // A disk that does not answer its identity has no answer.
  disk.Remove("identify");
  EXPECT_EQ(VORNDiskCompatibilityGet("/dev/sda", 64570, 0, 1), VORN_DISK_COMPAT_NO_ANSWER);
  EXPECT_TRUE(Contains(root.SyslogLines(), "Failed to get firmware and SN of /dev/sda"));
}

}  // namespace
