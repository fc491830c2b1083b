#include <algorithm>
#include <string>
#include <vector>

#include "disk_machine.h"

namespace {

using vxm::test::Contains;
using vxm::test::DiskMachine;
using vxm::test::SataDisk;

std::vector<std::string> Names(VLIBSzList* list) {
  std::vector<std::string> out;
  for (int i = 0; list && i < list->count; ++i) out.emplace_back(VLIBCSzListGet(list, i));
  std::sort(out.begin(), out.end());
  VLIBCSzListFree(list);
  return out;
}

class DmDisk : public DiskMachine {
 protected:
  DmDisk() {
    Settings("support_multipath=\"yes\"\n");
    for (int i = 0; i < 3; ++i) {
      auto d = SataDisk(std::string("sd") + static_cast<char>('a' + i), "", i + 1, i);
      d.dev = "8:" + std::to_string(16 * i);
      sysfs.AddDisk(d);
    }
    sysfs.ProcDevices({{8, "sd"}, {9, "md"}, {253, "device-mapper"}});
  }
};

TEST_F(DmDisk, DeviceMapperByMajorNumber) {
  sysfs.AddDm("dm-0", "253:0", {"sda", "sdb"});
  sysfs.AddDm("md0", "9:0", {"sdc"});
  // Read from the whole device's own folder, as for any other name.
  sysfs.AddDm("dm-1", "253:1", {"sdc"});
  struct Case {
    const char* path;
    int want;
  };
  const Case cases[] = {
      {"/dev/dm-0", 1}, {"dm-0", 1},        {"/dev/sda", 0},  {"/dev/sdb1", 0},
      {"/dev/md0", 0},  {"/dev/dm-1p1", 1}, {"/dev/dm-7", 0},  // no such device
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(VORNDiskIsDm(c.path), c.want);
  }
  EXPECT_EQ(VORNDiskIsDm(nullptr), 0);
  EXPECT_TRUE(Contains(root.SyslogLines(), "Invaild Argument (((void *)0) != szDevice)=[0]"));
  root.Write("/sys/block/sda/dev", "garbage\n");
  EXPECT_EQ(VORNDiskIsDm("/dev/sda"), 0);
  EXPECT_TRUE(Contains(root.SyslogLines(), "content is not major:minor : garbage"));
}

TEST_F(DmDisk, MajorIsLookedForUntilFoundThenKept) {
  sysfs.AddDm("dm-0", "253:0", {"sda"});
  sysfs.ProcDevices({{8, "sd"}});
  EXPECT_EQ(VORNDiskIsDm("/dev/dm-0"), 0);
  sysfs.ProcDevices({{8, "sd"}, {253, "device-mapper"}});
  EXPECT_EQ(VORNDiskIsDm("/dev/dm-0"), 1);
  sysfs.ProcDevices({{8, "sd"}});
  EXPECT_EQ(VORNDiskIsDm("/dev/dm-0"), 1);
  vxm::hw::ResetDmMajor();
  EXPECT_EQ(VORNDiskIsDm("/dev/dm-0"), 0);
  // A device that reports a negative major never matches the unknown one.
  root.Write("/sys/block/sdc/dev", "-1:0\n");
  EXPECT_EQ(VORNDiskIsDm("/dev/sdc"), 0);
}

TEST_F(DmDisk, MembersOfADeviceMapperDisk) {
  sysfs.AddDm("dm-0", "253:0", {"sda", "sdb"});
  sysfs.AddDm("dm-1", "253:1", {"sdc"});
  VLIBSzList* list = nullptr;
  ASSERT_EQ(VORNDiskDmSlaveListGet("/dev/dm-0", &list), 0);
  EXPECT_EQ(Names(list), (std::vector<std::string>{"sda", "sdb"}));
  ASSERT_EQ(VORNDiskPhysicalListGet("/dev/dm-1", &list), 0);
  EXPECT_EQ(Names(list), (std::vector<std::string>{"sdc"}));
  // A plain disk is its own member.
  ASSERT_EQ(VORNDiskDmSlaveListGet("/dev/sdb2", &list), 0);
  EXPECT_EQ(Names(list), (std::vector<std::string>{"sdb"}));
  char name[8];
  ASSERT_EQ(VORNDiskDmFirstDiskGet("/dev/dm-1", name, sizeof name), 0);
  EXPECT_STREQ(name, "sdc");
}

TEST_F(DmDisk, TooManyMembersFailAfterEveryAttempt) {
  sysfs.AddDm("dm-0", "253:0", {"sda", "sdb", "sdc"});
  VLIBSzList* list = nullptr;
  EXPECT_EQ(VORNDiskDmSlaveListGet("/dev/dm-0", &list), -1);
  EXPECT_EQ(list, nullptr);
  EXPECT_TRUE(Contains(root.SyslogLines(), "Failed to opendir /sys/block/dm-0/slaves/"));
  // No members at all: the same wait.
  sysfs.AddDm("dm-1", "253:1", {});
  EXPECT_EQ(VORNDiskDmSlaveListGet("/dev/dm-1", &list), -1);
  root.Remove("/sys/devices/virtual/block/dm-1/slaves");
  EXPECT_EQ(VORNDiskDmSlaveListGet("/dev/dm-1", &list), -1);
  EXPECT_TRUE(Contains(root.SyslogLines(), "slave path is not existed: /sys/block/dm-1/slaves/"));
}

TEST_F(DmDisk, WithoutMultipathTheDeviceIsThePhysicalDisk) {
  Settings("support_multipath=\"no\"\n");
  sysfs.ProcDevices({{8, "sd"}, {253, "device-mapper"}});
  sysfs.AddDm("dm-0", "253:0", {"sda", "sdb"});
  VLIBSzList* list = nullptr;
  ASSERT_EQ(VORNDiskPhysicalListGet("/dev/sda", &list), 0);
  EXPECT_EQ(Names(list), (std::vector<std::string>{"sda"}));
  ASSERT_EQ(VORNDiskPhysicalListGet("/dev/dm-0", &list), 0);
  EXPECT_EQ(Names(list), (std::vector<std::string>{"dm-0"}));
  ASSERT_EQ(VORNDiskPhysicalListGet("/dev/nvme0n1p1", &list), 0);
  EXPECT_EQ(Names(list), (std::vector<std::string>{"nvme0n1"}));
  ASSERT_EQ(VORNDiskPhysicalListGet("/dev/md0", &list), 0);
  EXPECT_EQ(Names(list), (std::vector<std::string>{"md0"}));
  char name[16];
  ASSERT_EQ(VORNDiskDmFirstDiskGet("/dev/sdb3", name, sizeof name), 0);
  EXPECT_STREQ(name, "sdb");
}

TEST_F(DmDisk, FirstDiskArguments) {
  sysfs.AddDm("dm-0", "253:0", {"sdb"});
  char name[8];
  EXPECT_EQ(VORNDiskDmFirstDiskGet("/dev/dm-0", name, 0), -1);
  EXPECT_EQ(VLIBCErrGet(), VLIBC_ERR_BAD_PARAM);
  EXPECT_TRUE(Contains(root.SyslogLines(), "Invaild Argument ((0 < cbDiskName))=[0]"));
  EXPECT_EQ(VORNDiskDmFirstDiskGet(nullptr, name, sizeof name), -1);
  EXPECT_EQ(VORNDiskDmFirstDiskGet("/dev/dm-0", nullptr, 8), -1);
  // A member's name that does not fit is not cut into another disk's.
  char small[3];
  EXPECT_EQ(VORNDiskDmFirstDiskGet("/dev/dm-0", small, sizeof small), -1);
  EXPECT_EQ(VLIBCErrGet(), VLIBC_ERR_BUFFER_SMALL);
  VLIBSzList* list = nullptr;
  EXPECT_EQ(VORNDiskPhysicalListGet("/dev/dm-0", nullptr), -1);
  EXPECT_TRUE(Contains(root.SyslogLines(), "Invaild Argument ((NULL != ppslDiskList))=[0]"));
  EXPECT_EQ(VORNDiskDmSlaveListGet(nullptr, &list), -1);
}

}  // namespace
