#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "disk_machine.h"

namespace {

using vxm::test::Contains;
using vxm::test::DiskMachine;
using vxm::test::SataDisk;
using vxm::test::SysfsBuilder;

struct InfoFree {
  void operator()(VORNDiskInfo* p) const { VORNDiskInfoFree(p); }
};
using Info = std::unique_ptr<VORNDiskInfo, InfoFree>;

// The id of a process that has ended.
pid_t FinishedPid() {
  pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  int status;
  ::waitpid(pid, &status, 0);
  return pid;
}

class DiskRecord : public DiskMachine {
 protected:
  DiskRecord() {
    Settings("usbportcfg=\"0x30000\"\ninternalportcfg=\"0xf\"\n");
    SysfsBuilder::Disk big = SataDisk("sda");
    big.sectors = 7814037168ULL;  // above 2^32
    big.logicalBlockSize = 4096;
    big.model = "  WDC WD40EFRX-68N32N0  ";
    sysfs.AddDisk(big);
    SysfsBuilder::Disk small = SataDisk("sdb", "", 2, 1);
    small.sectors = 1000215216ULL;
    small.model = "ST1000DM003";
    small.dev = "8:16";
    sysfs.AddDisk(small);
  }
  Info Get(const char* path, int want = 1) {
    VORNDiskInfo* p = nullptr;
    EXPECT_EQ(VORNDiskInfoGet(path, &p), want) << path;
    return Info(p);
  }
};

TEST_F(DiskRecord, FromTheBlockDeviceAttributes) {
  struct Case {
    const char* path;
    const char* name;
    int index, partition;
    unsigned long long size;
    const char* model;
    int blockSize;
  };
  const Case cases[] = {
      {"/dev/sda3", "sda", 1, 3, 7814037168ULL * 512, "WDC WD40EFRX-68N32N0", 4096},
      {"sda3", "sda", 1, 3, 7814037168ULL * 512, "WDC WD40EFRX-68N32N0", 4096},
      {"/dev/sdb", "sdb", 2, 0, 1000215216ULL * 512, "ST1000DM003", 512},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    Info info = Get(c.path);
    ASSERT_TRUE(info);
    EXPECT_STREQ(info->name, c.name);
    EXPECT_EQ(std::string(info->path), std::string("/dev/") + c.name);
    EXPECT_EQ(info->index, c.index);
    EXPECT_EQ(info->container, VORN_CONTAINER_INTERNAL);
    EXPECT_EQ(info->partition, c.partition);
    EXPECT_EQ(info->slot, -1);
    EXPECT_EQ(info->size, c.size);
    EXPECT_STREQ(info->model, c.model);
    EXPECT_EQ(info->erasing, 0);
    EXPECT_EQ(info->logicalBlockSize, c.blockSize);
  }
}

TEST_F(DiskRecord, DiskUnderSecureErase) {
  // Its block size cannot be read while the erase runs, and is not needed.
  root.Remove("/sys/block/sdb/queue/logical_block_size");
  root.Write("/tmp/diskerasingpid", "/dev/sdb=" + std::to_string(::getpid()) + "\n");
  Info info = Get("/dev/sdb");
  ASSERT_TRUE(info);
  EXPECT_EQ(info->erasing, 1);
  EXPECT_EQ(info->logicalBlockSize, 0);
  EXPECT_STREQ(info->path, "/dev/sdb");
  // The erase has ended: the block size is needed again.
  root.Write("/tmp/diskerasingpid", "/dev/sdb=" + std::to_string(FinishedPid()) + "\n");
  Get("/dev/sdb", -1);
  EXPECT_TRUE(Contains(root.SyslogLines(), "Fail to get disk logical block size"));
}

TEST_F(DiskRecord, Failures) {
  Get("/dev/md0", -1);
  EXPECT_TRUE(Contains(root.SyslogLines(), "Failed to parse disk path /dev/md0"));
  Get("/dev/sdc", -1);  // internal bay, no disk in it
  EXPECT_TRUE(Contains(root.SyslogLines(), "Failed to open /sys/block/sdc/size"));
  root.Write("/sys/block/sdb/size", "");
  Get("/dev/sdb", -1);
  EXPECT_TRUE(Contains(root.SyslogLines(), "Failed to get size"));
  VORNDiskInfo* p = reinterpret_cast<VORNDiskInfo*>(0x1);
  EXPECT_EQ(VORNDiskInfoGet(nullptr, &p), -1);
  EXPECT_EQ(p, reinterpret_cast<VORNDiskInfo*>(0x1));
  EXPECT_EQ(VORNDiskInfoFree(nullptr), nullptr);
}

TEST_F(DiskRecord, VirtualPlatformLeavesTheTemperatureAlone) {
  Settings("usbportcfg=\"0x30000\"\ninternalportcfg=\"0xf\"\nvornbios=\"kvmx64\"\n");
  ASSERT_EQ(VLIBCIsVirtualPlatform(), 1);
  Info info = Get("/dev/sda");
  ASSERT_TRUE(info);
  EXPECT_EQ(info->temperature, 0);
  EXPECT_EQ(VORNDiskScsiProtocolGet("/dev/sda"), VORN_PROTOCOL_SCSI);
  EXPECT_EQ(VORNDiskIsSataDisk("/dev/sda"), 0);
}

TEST_F(DiskRecord, SataByProtocolOrByTheAbsenceOfSas) {
  EXPECT_EQ(VORNDiskScsiProtocolGet("/dev/sda"), VORN_PROTOCOL_UNKNOWN);
  EXPECT_EQ(VORNDiskIsSataDisk("/dev/sda"), 1);
  Settings("supportsas=\"yes\"\n");
  EXPECT_EQ(VORNDiskIsSataDisk("/dev/sda"), 0);
  EXPECT_EQ(VORNDiskIsSataDisk(nullptr), 0);
  EXPECT_EQ(VORNDiskScsiProtocolGet(nullptr), VORN_PROTOCOL_UNKNOWN);
}

TEST_F(DiskRecord, VendorOfAtaDisksFromTheModel) {
  struct Case {
    const char* vendor;
    const char* model;
    const char* want;
  };
  const Case cases[] = {
      {"ATA     ", "ST4000VN008-2DR166", "Seagate"},
      {"ATA", "WDC WD40EFRX-68N32N0", "Western Digital"},
      {"ATA", "WD40EFRX", "Western Digital"},
      {"ATA", "Hitachi HDS72302", "Hitachi"},  // compared without case
      {"ATA", "DT01-ACA300", "IBM"},
      {"ATA", "MAXTOR 6L080", "Maxtor"},
      {"ATA", "ST", "ATA"},  // ".+" wants a character more
      {"ATA     ", "Samsung SSD 860", "ATA     "},
      {"VXM Disk", "ST4000VN008", "VXM Disk"},  // not an ATA disk
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.vendor) + "/" + c.model);
    sysfs.WriteBlockFile("sda", "device/vendor", std::string(c.vendor) + "\n");
    sysfs.WriteBlockFile("sda", "device/model", std::string(c.model) + "\n");
    char vendor[32] = "junk";
    ASSERT_EQ(VORNLnxDiskVendorGet("/dev/sda", vendor, sizeof vendor), 0);
    EXPECT_STREQ(vendor, c.want);
  }
  char vendor[32];
  EXPECT_EQ(VORNLnxDiskVendorGet("/dev/sdk", vendor, sizeof vendor), -1);
  EXPECT_EQ(VLIBCErrGet(), VLIBC_ERR_NO_FILE);
  EXPECT_EQ(VORNLnxDiskVendorGet("/dev/sda", vendor, 0), -1);
  EXPECT_EQ(VLIBCErrGet(), VLIBC_ERR_BAD_PARAM);
}

TEST_F(DiskRecord, VendorPrefersTheCache) {
  char vendor[32];
  ASSERT_EQ(VORNDiskVendorGet("/dev/sda", vendor, sizeof vendor), 0);
  EXPECT_STREQ(vendor, "Western Digital");
  root.Write("/run/vornstorage/disks/sda/vendor", "Cached Maker");
  ASSERT_EQ(VORNDiskVendorGet("/dev/sda", vendor, sizeof vendor), 0);
  EXPECT_STREQ(vendor, "Cached Maker");
  EXPECT_EQ(VORNDiskVendorGet("/dev/sdk", vendor, sizeof vendor), -1);
  EXPECT_EQ(VORNDiskVendorGet(nullptr, vendor, sizeof vendor), -1);
}

TEST_F(DiskRecord, ModelTrimmedAndCutToTheBuffer) {
  char model[8];
  ASSERT_EQ(VORNLnxDiskModelGet("/dev/sdb", model, sizeof model), 0);
  EXPECT_STREQ(model, "ST1000D");
  sysfs.WriteBlockFile("sdb", "device/model", "   \n");
  char blank[32];
  EXPECT_EQ(VORNLnxDiskModelGet("/dev/sdb", blank, sizeof blank), 0);
  EXPECT_STREQ(blank, "");
  EXPECT_TRUE(Contains(root.SyslogLines(), "Failed to trim model"));
  EXPECT_EQ(VORNLnxDiskModelGet("/dev/sdk", blank, sizeof blank), -1);
}

TEST_F(DiskRecord, SolidStateFromTheRotationalFlag) {
  struct Case {
    const char* content;
    int want;
  };
  const Case cases[] = {{"1\n", 0}, {"0\n", 1}, {"", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    sysfs.WriteBlockFile("sda", "queue/rotational", c.content);
    EXPECT_EQ(VORNDiskIsSSD("/dev/sda"), c.want);
  }
  EXPECT_EQ(VORNDiskIsSSD("sda"), -1);  // only a /dev path names the node
  EXPECT_EQ(VORNDiskIsSSD("/dev/sdk"), -1);
  EXPECT_TRUE(Contains(root.SyslogLines(), "Can't open file /sys/block/sdk/queue/rotational"));
  EXPECT_EQ(VORNDiskIsSSD(nullptr), -1);
}

TEST_F(DiskRecord, CacheFiles) {
  root.Write("/run/vornstorage/disks/sda/temperature", "42\n");
  root.Write("/run/vornstorage/disks/sda/size", "8001563222016\n");
  root.Write("/run/vornstorage/disks/sda/serial", "WD-WCC7K0ABCDEF");
  root.Write("/run/vornstorage/disks/sda/type", "junk");
  root.Mkdir("/run/vornstorage/disks/sda/model");
  int v = -1;
  long long big = -1;
  EXPECT_EQ(VORNDiskCacheFileRead("/dev/sda", "temperature", &v), 0);
  EXPECT_EQ(v, 42);
  EXPECT_EQ(VORNDiskCacheFileReadInt64("/dev/sda", "size", &big), 0);
  EXPECT_EQ(big, 8001563222016LL);
  EXPECT_EQ(VORNDiskCacheFileRead("/dev/sda", "type", &v), -1);
  EXPECT_EQ(VLIBCErrGet(), VLIBC_ERR_READ);
  EXPECT_EQ(VORNDiskCacheFileRead("/dev/sda", "model", &v), -1);  // not a regular file
  EXPECT_EQ(VLIBCErrGet(), VLIBC_ERR_NO_FILE);
  EXPECT_EQ(VORNDiskCacheFileRead("sda", "temperature", &v), -1);  // no /dev/: no name
  EXPECT_EQ(VORNDiskCacheFileRead(nullptr, "temperature", &v), -1);
  EXPECT_EQ(VLIBCErrGet(), VLIBC_ERR_BAD_PARAM);
  // The text never runs past the caller's buffer.
  char small[4] = "";
  EXPECT_EQ(VORNDiskCacheFileGet("/dev/sda", "serial", small, sizeof small), 0);
  EXPECT_STREQ(small, "WD-");
  char serial[64];
  EXPECT_EQ(VORNDiskCacheFileGet("/dev/sda", "serial", serial, sizeof serial), 0);
  EXPECT_STREQ(serial, "WD-WCC7K0ABCDEF");
}

TEST_F(DiskRecord, AttributeTextFromTheCache) {
  root.Write("/run/vornstorage/disks/sda/serial", "WD-WCC7K0ABCDEF\n");
  char buf[8] = "junk";
  EXPECT_EQ(VORNDiskGetAttrStrFromCache("/dev/sda", VORN_CACHE_SERIAL, buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "WD-WCC7");
  EXPECT_EQ(VORNDiskGetAttrStrFromCache("/dev/sdb", VORN_CACHE_MODEL, buf, sizeof buf), 1);
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(VORNDiskGetAttrStrFromCache("/dev/sda", 4, buf, sizeof buf), -1);
  EXPECT_TRUE(Contains(root.SyslogLines(), "Unknown cache file type: 4"));
  EXPECT_EQ(VORNDiskGetAttrStrFromCache("sda", VORN_CACHE_SERIAL, buf, sizeof buf), -1);
  EXPECT_EQ(VORNDiskGetAttrStrFromCache("/dev/sda", VORN_CACHE_SERIAL, buf, 0), -1);
}

}  // namespace
