#include <string>

#include "disk_machine.h"

namespace {

using vxm::test::Contains;
using vxm::test::DiskMachine;

constexpr const char* kBays =
    "usbportcfg=\"0x30000000\"\n"
    "esataportcfg=\"0x0\"\n"
    "internalportcfg=\"0xfffffff\"\n";

using DiskLocation = DiskMachine;

TEST_F(DiskLocation, NamesToLocations) {
  Settings(kBays);
  struct Case {
    const char* path;
    int rc;
    VORNDiskLocation want;
  };
  const Case cases[] = {
      {"sda", 0, {1, VORN_CONTAINER_INTERNAL, 0, 0, -1}},
      {"/dev/sdb3", 0, {2, VORN_CONTAINER_INTERNAL, 0, 3, -1}},
      {"sdaa", 0, {27, VORN_CONTAINER_INTERNAL, 0, 0, -1}},
      {"sda10", 0, {1, VORN_CONTAINER_INTERNAL, 0, 10, -1}},
      // A 0 never starts a partition suffix.
      {"/dev/sdb0", 0, {2, VORN_CONTAINER_INTERNAL, 0, 0, -1}},
      {"/dev/sdac1", 0, {29, VORN_CONTAINER_USB, 0, 1, -1}},
      // The letters of the family name count as an sd name's would.
      {"mmcblk0p1", 0, {160452979, VORN_CONTAINER_USB, 0, 1, -1}},
      {"sysd1p2", 0, {1, VORN_CONTAINER_SYSD, 0, 2, -1}},
      {"/dev/sysd12", 0, {12, VORN_CONTAINER_SYSD, 0, 0, -1}},
      {"md0", -1, {}},
      {"/dev/nvme0n1", -1, {}},
      {"", -1, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    VORNDiskLocation loc{-9, -9, -9, -9, -9};
    ASSERT_EQ(VORNDiskPathParse(c.path, &loc), c.rc);
    if (c.rc != 0) continue;
    EXPECT_EQ(loc.index, c.want.index);
    EXPECT_EQ(loc.container, c.want.container);
    EXPECT_EQ(loc.unit, c.want.unit);
    EXPECT_EQ(loc.partition, c.want.partition);
    EXPECT_EQ(loc.slot, c.want.slot);
  }
  EXPECT_TRUE(Contains(root.SyslogLines(), "bad paramters: unknown device, disk path: md0"));
  VORNDiskLocation loc;
  EXPECT_EQ(VORNDiskPathParse(nullptr, &loc), -1);
  EXPECT_EQ(VLIBCErrGet(), VLIBC_ERR_BAD_PARAM);
  EXPECT_EQ(VORNDiskPathParse("sda", nullptr), -1);
}

TEST_F(DiskLocation, ExpansionUnitDisks) {
  // The eSATA port of sde leads to an expansion unit.
  Settings("usbportcfg=\"0x30000\"\nesataportcfg=\"0x10\"\ninternalportcfg=\"0xf\"\n");
  VORNDiskLocation loc;
  // A unit that cannot be looked up gives the disk no place in it.
  ASSERT_EQ(VORNDiskPathParse("/dev/sdea2", &loc), 0);
  EXPECT_EQ(loc.container, VORN_CONTAINER_EUNIT);
  EXPECT_EQ(loc.unit, 5);
  EXPECT_EQ(loc.index, 0);
  EXPECT_EQ(loc.partition, 2);
  EXPECT_EQ(loc.slot, -1);
  // The unit's first disk takes the port's own name.
  sysfs.AddDisk(vxm::test::SataDisk("sde", "", 5, 4));
  sysfs.WriteHostFile(4, "vorn_pm_info", "vorn_device_list=\"/dev/sde,/dev/sdea\"\n");
  ASSERT_EQ(VORNDiskPathParse("sde", &loc), 0);
  EXPECT_EQ(loc.container, VORN_CONTAINER_EUNIT);
  EXPECT_EQ(loc.unit, 5);
  EXPECT_EQ(loc.index, 5);
}

TEST_F(DiskLocation, PartitionNumberAndNamePart) {
  struct Case {
    const char* name;
    int size;
    int rc;
    const char* part;
  };
  const Case cases[] = {
      {"sda10", 32, 10, "sda"},
      {"sda", 32, 0, "sda"},
      {"sdb0", 32, 0, "sdb0"},
      {"sdaa12", 32, 12, "sdaa"},
      {"mmcblk0p1", 32, 1, "mmcblk0"},
      {"mmcblk0", 32, 0, "mmcblk0"},
      {"sysd1p2", 32, 2, "sysd1"},
      {"nvc3p1", 32, 1, "nvc3"},
      {"md0", 32, 0, "md0"},
      {"", 32, -1, ""},
      // A name part that does not fit is cut, and the cut name is refused.
      {"sdaa12", 3, -1, "sd"},
      // Room for the terminator alone: nothing is scanned past it.
      {"sda1", 1, -1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    char part[32] = "junk";
    EXPECT_EQ(VORNDiskPartitionNumGet(c.name, part, c.size), c.rc);
    EXPECT_STREQ(part, c.part);
  }
  char part[8];
  EXPECT_EQ(VORNDiskPartitionNumGet(nullptr, part, 8), -1);
  EXPECT_EQ(VORNDiskPartitionNumGet("sda", part, 0), -1);
  EXPECT_EQ(VLIBCErrGet(), VLIBC_ERR_BAD_PARAM);
}

TEST_F(DiskLocation, PartitionSuffixRemoved) {
  struct Case {
    const char* path;
    int size;
    int rc;
    const char* want;
  };
  const Case cases[] = {
      {"/dev/sysd1p2", 32, 0, "/dev/sysd1"},
      {"sysd1p", 32, 0, "sysd1p"},  // no digit after the last 'p'
      {"md0", 32, 0, "md"},
      {"/dev/sda3", 32, 0, "/dev/sda"},
      {"/dev/mmcblk0p1", 32, 0, "/dev/mmcblk0"},
      {"/dev/nvc1p12", 32, 0, "/dev/nvc1"},
      {"sdc", 32, 0, "sdc"},
      {"/dev/sda3", 10, 0, "/dev/sda"},
      {"/dev/sda3", 9, -1, nullptr},  // no room for the whole path
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    char out[32] = "";
    ASSERT_EQ(VORNDiskPartitionNumRemove(c.path, out, c.size), c.rc);
    if (c.want) {
      EXPECT_STREQ(out, c.want);
    }
  }
  EXPECT_TRUE(Contains(root.SyslogLines(), "buffer size of szDiskPath should be longer"));
  char out[4];
  EXPECT_EQ(VORNDiskPartitionNumRemove(nullptr, out, 4), -1);
}

// The generic rule behind every /sys/block path of md, dm and NVMe devices.
TEST_F(DiskLocation, DeviceNamesByTheGenericRule) {
  struct Case {
    const char* path;
    int rc;
    const char* want;
  };
  const Case cases[] = {
      {"/dev/md0", 0, "md0"},
      {"md2", 0, "md2"},
      {"/dev/dm-0", 0, "dm-0"},
      {"/dev/nvme0n1", 0, "nvme0n1"},
      {"/dev/nvme0n1p1", 0, "nvme0n1"},
      {"/dev/sda5", 0, "sda"},
      {"sdaa12", 0, "sdaa"},
      {"/dev/isd2", 0, "isd"},
      {"/dev/mmcblk0p1", 0, "mmcblk0"},
      {"", -1, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    char out[64] = "";
    ASSERT_EQ(VORNDevNameGet(c.path, out, sizeof out), c.rc);
    if (c.want) {
      EXPECT_STREQ(out, c.want);
    }
  }
  char small[5];
  EXPECT_EQ(VORNDevNameGet("/dev/md0", small, sizeof small), -1);
  EXPECT_TRUE(Contains(root.SyslogLines(), "cbDevName should be longer than string length"));
}

TEST_F(DiskLocation, DevicePartitionNumbers) {
  struct Case {
    const char* name;
    int rc;
    const char* dev;
  };
  const Case cases[] = {
      {"sda5", 5, "sda"}, {"/dev/sdb12", 12, "sdb"},
      {"isd3", 3, "isd"}, {"nvme0n1p3", 3, "nvme0n1"},
      {"md0", 0, "md0"},  {"dm-1", 0, "dm-1"},
      {"", -1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    char dev[32] = "junk";
    EXPECT_EQ(VORNDevPartition(c.name, dev, sizeof dev), c.rc);
    EXPECT_STREQ(dev, c.dev);
  }
  char one[1];
  EXPECT_EQ(VORNDevPartition("sda5", one, 1), 0);
  EXPECT_STREQ(one, "");
  EXPECT_TRUE(Contains(root.SyslogLines(), "Failed to scanf partition number from "));
  char dev[8];
  EXPECT_EQ(VORNDevPartition(nullptr, dev, 8), -1);
  EXPECT_TRUE(Contains(root.SyslogLines(), "Invaild Argument (((void *)0) != szDevPartName)=[0]"));
  EXPECT_EQ(VORNDevPartition("sda1", dev, 0), -1);
  EXPECT_TRUE(Contains(root.SyslogLines(), "Invaild Argument (0 < cbDevName)=[0]"));
  EXPECT_EQ(VLIBCErrGet(), VLIBC_ERR_BAD_PARAM);
}

TEST_F(DiskLocation, LetterIndexAndSmallNameRules) {
  struct Case {
    const char* name;
    int index;
  };
  const Case cases[] = {
      {"sda", 0},
      {"sdz", 25},
      {"sdaa", 26},
      {"sdba", 52},
      {"sdzz", 701},
      {"/dev/sdb3", 1},
      {"sd", -1},
      {"/devsda", -1},
      // More letters than an int holds name no disk.
      {"sdaaaaaaaaaaaaaa", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(VORNDiskIndexFromName(c.name), c.index);
  }
  EXPECT_STREQ(VORNDiskNameFromPath("/dev/sda1"), "sda1");
  EXPECT_STREQ(VORNDiskNameFromPath("/devsda"), "/devsda");
  EXPECT_STREQ(VORNDiskNameFromPath("sda"), "sda");
  EXPECT_EQ(VORNDiskNameFromPath(nullptr), nullptr);
  EXPECT_EQ(VORNDiskSysdCheck("/dev/sysd1p1"), 1);
  EXPECT_EQ(VORNDiskSysdCheck("/dev/sda"), 2);
  EXPECT_EQ(VORNDiskSysdCheck(nullptr), 0);
}

}  // namespace
