#include <unistd.h>

#include <string>

#include "disk_machine.h"

namespace {

using vxm::test::DiskMachine;
using vxm::test::SataDisk;

std::string LinkText(const vxm::test::TestRoot& root, const std::string& path) {
  char buf[512];
  ssize_t n = ::readlink(root.Host(path).c_str(), buf, sizeof buf);
  return n < 0 ? "" : std::string(buf, static_cast<size_t>(n));
}

using SysfsLayout = DiskMachine;

TEST_F(SysfsLayout, LinksAreTheKernelsRelativeOnes) {
  sysfs.AddDisk(SataDisk("sda"));
  const std::string sdev = "../devices/pci0000:00/0000:00:1f.2/ata1/host0/target0:0:0/0:0:0:0";
  EXPECT_EQ(LinkText(root, "/sys/block/sda"), sdev + "/block/sda");
  EXPECT_EQ(LinkText(root, "/sys/block/sda/device"), "../../../0:0:0:0");
  EXPECT_EQ(LinkText(root, "/sys/class/scsi_host/host0"),
            "../../devices/pci0000:00/0000:00:1f.2/ata1/host0/scsi_host/host0");
}

TEST_F(SysfsLayout, DotDotWalksTheRealFolders) {
  sysfs.AddDisk(SataDisk("sdb", "", 2, 1));
  struct Case {
    const char* path;
    const char* want;
  };
  const Case cases[] = {
      {"/sys/block/sdb/../../../../../ata_port/ata2/port_no",
       "/sys/devices/pci0000:00/0000:00:1f.2/ata2/ata_port/ata2/port_no"},
      {"/sys/block/sdb/device/../../scsi_host",
       "/sys/devices/pci0000:00/0000:00:1f.2/ata2/host1/scsi_host"},
      {"/sys/block/sdb/./size", "/sys/block/sdb/size"},
      {"/sys/block/sdx/../..", ""},  // no such disk
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(vxm::hw::PhysicalPath(c.path), c.want);
  }
}

}  // namespace
