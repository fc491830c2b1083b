#include <string>

#include "disk_machine.h"

namespace {

using vxm::test::Contains;
using vxm::test::DiskMachine;
using vxm::test::SataDisk;
using vxm::test::SysfsBuilder;

using DiskPort = DiskMachine;

TEST_F(DiskPort, MasksToPortTypes) {
  struct Case {
    const char* settings;
    const char* path;
    int want;
  };
  const char* internal = "usbportcfg=\"0x30000\"\ninternalportcfg=\"0xf\"\n";
  const char* esata = "usbportcfg=\"0x30000\"\ninternalportcfg=\"0xf\"\nesataportcfg=\"0x10\"\n";
  const char* bit40 = "usbportcfg=\"0x1\"\ninternalportcfg=\"0x10000000000\"\n";
  const char* all = "usbportcfg=\"ffffffffffffffff\"\n";
  const char* cache = "usbportcfg=\"0x30000\"\ncacheportcfg=\"0x40\"\n";
  const Case cases[] = {
      {internal, "sda", VORN_PORT_INTERNAL},
      {internal, "/dev/sdd", VORN_PORT_INTERNAL},
      {internal, "/dev/sda3", VORN_PORT_INTERNAL},
      {internal, "sde", VORN_PORT_OTHER},
      {internal, "/dev/sdq", VORN_PORT_USB},
      {internal, "vornboot1", VORN_PORT_BOOT},
      {internal, "/dev/vornboot", VORN_PORT_BOOT},
      {internal, "sysd1p1", VORN_PORT_SYSD},
      {internal, "mmcblk0p1", VORN_PORT_SDMMC},
      {internal, "isd1", VORN_PORT_ISD},
      {internal, "hda", VORN_PORT_UNKNOWN},
      {internal, "sd", VORN_PORT_UNKNOWN},
      {internal, "x/dev", VORN_PORT_UNKNOWN},
      {esata, "sde", VORN_PORT_ESATA},   // no unit lists it
      {esata, "sdea", VORN_PORT_EUNIT},  // by its first letter
      {esata, "/dev/sdeb1", VORN_PORT_EUNIT},
      {esata, "sdfa", VORN_PORT_OTHER},
      {bit40, "sdao", VORN_PORT_INTERNAL},  // letter index 40
      {bit40, "sdan", VORN_PORT_OTHER},
      {all, "sdbl", VORN_PORT_USB},    // index 63
      {all, "sdbm", VORN_PORT_OTHER},  // index 64 matches no bit
      {cache, "sdg", VORN_PORT_M2},
      {"usbportcfg=\"30000\"\ninternalportcfg=\"f\"\n", "sdd", VORN_PORT_INTERNAL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " with " + c.settings);
    Settings(c.settings);
    EXPECT_EQ(VORNExternalDiskPortCheck(c.path), c.want);
  }
  EXPECT_EQ(VORNExternalDiskPortCheck(nullptr), VORN_PORT_UNKNOWN);
  EXPECT_TRUE(Contains(root.SyslogLines(), "device path should not be NULL"));
}

TEST_F(DiskPort, ExpansionUnitListsAreMatchedByWholeNames) {
  Settings("usbportcfg=\"0x30000\"\nesataportcfg=\"0x30\"\n");
  sysfs.AddDisk(SataDisk("sdz", "", 1, 0));
  sysfs.AddDisk(SataDisk("sdy", "", 2, 1));
  sysfs.WriteHostFile(0, "vorn_pm_info", "vorn_device_list=\"/dev/sdea,/dev/sdeb\"\n");
  // "sde" is a part of "sdea", not an item of the list.
  EXPECT_EQ(VORNExternalDiskPortCheck("sde"), VORN_PORT_ESATA);
  sysfs.WriteHostFile(1, "vorn_pm_info", "vorn_device_list=\"/dev/sdf\"\n");
  EXPECT_EQ(VORNExternalDiskPortCheck("/dev/sdf"), VORN_PORT_EUNIT);
  EXPECT_EQ(VORNExternalDiskPortCheck("/dev/sde"), VORN_PORT_ESATA);
}

TEST_F(DiskPort, MasksAreReadOnceUnlessTheUsbMaskIsZero) {
  Settings("internalportcfg=\"0xf\"\n");
  EXPECT_EQ(VORNExternalDiskPortCheck("sda"), VORN_PORT_UNKNOWN);
  EXPECT_TRUE(
      Contains(root.SyslogLines(), "Get usbportcfg key from /etc.defaults/vorninfo.conf Error"));
  // Read again on the next call, as long as it finds no USB mask.
  root.Write(VLIBC_DEFAULTS_CONF, "usbportcfg=\"0x30000\"\ninternalportcfg=\"0xf\"\n");
  EXPECT_EQ(VORNExternalDiskPortCheck("sda"), VORN_PORT_INTERNAL);
  // Then kept for the process.
  root.Write(VLIBC_DEFAULTS_CONF, "usbportcfg=\"0x30000\"\ninternalportcfg=\"0x0\"\n");
  EXPECT_EQ(VORNExternalDiskPortCheck("sda"), VORN_PORT_INTERNAL);
  vxm::hw::ResetPortMasks();
  EXPECT_EQ(VORNExternalDiskPortCheck("sda"), VORN_PORT_OTHER);
}

TEST_F(DiskPort, PortTypesToContainers) {
  struct Case {
    int port;
    int rc;
    int container;
  };
  const Case cases[] = {
      {VORN_PORT_INTERNAL, 0, 0x01},
      {VORN_PORT_EUNIT, 0, 0x02},
      {VORN_PORT_USB, 0, 0x04},
      {VORN_PORT_OTHER, 0, 0x04},
      {VORN_PORT_SDMMC, 0, 0x04},
      {VORN_PORT_ESATA, 0, 0x08},
      {VORN_PORT_M2, 0, 0x20},
      {VORN_PORT_SYSD, 0, 0x80},
      {VORN_PORT_UNKNOWN, -1, -7},
      {VORN_PORT_BOOT, -1, -7},
      {VORN_PORT_ISD, -1, -7},
      {VORN_PORT_BLOCKED, -1, -7},
      {12, -1, -7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.port);
    int container = -7;
    EXPECT_EQ(VORNDiskPortToContainer(c.port, &container), c.rc);
    EXPECT_EQ(container, c.container);
  }
  Settings("usbportcfg=\"0x30000\"\ninternalportcfg=\"0xf\"\n");
  int container = 0;
  EXPECT_EQ(VORNDiskContainerGet("/dev/sdb2", &container), 0);
  EXPECT_EQ(container, VORN_CONTAINER_INTERNAL);
  EXPECT_EQ(VORNDiskContainerGet("vornboot1", &container), -1);
  EXPECT_EQ(VORNDiskContainerGet(nullptr, &container), -1);
}

class ExpansionUnitList : public DiskMachine {
 protected:
  ExpansionUnitList() {
    sysfs.AddDisk(SataDisk("sdz", "", 1, 0));
    sysfs.AddDisk(SataDisk("sdy", "", 2, 1));
    sysfs.AddDisk(SataDisk("sdx", "", 3, 2));
  }
};

TEST_F(ExpansionUnitList, NamesOfEveryUnitInHostOrder) {
  sysfs.WriteHostFile(0, "vorn_pm_info", "vorn_device_list=\"/dev/sde,/dev/sdea\"\n");
  sysfs.WriteHostFile(1, "vorn_pm_info", "vendor=\"x\"\n");  // not a unit's chip
  sysfs.WriteHostFile(2, "vorn_pm_info", "vorn_device_list=\"/dev/sdg\"\n");
  char buf[64];
  ASSERT_EQ(VORNExternalDiskPortEnumEunit(0, buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "sde sdea sdg ");
  // Exactly the names, their blanks and the terminator.
  char exact[14];
  ASSERT_EQ(VORNExternalDiskPortEnumEunit(0, exact, sizeof exact), 0);
  EXPECT_STREQ(exact, "sde sdea sdg ");
  // With the open test only the devices that open are listed.
  root.Write("/dev/sdea", "");
  ASSERT_EQ(VORNExternalDiskPortEnumEunit(1, buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "sdea ");
}

TEST_F(ExpansionUnitList, NoNameGoesInCut) {
  sysfs.WriteHostFile(0, "vorn_pm_info", "vorn_device_list=\"/dev/sde\"\n");
  char buf[16];
  EXPECT_EQ(VORNExternalDiskPortEnumEunit(0, buf, 4), -1);
  EXPECT_EQ(VLIBCErrGet(), VLIBC_ERR_PORT_BUFFER);
  EXPECT_STREQ(buf, "");
  // The blank and the terminator need room too.
  EXPECT_EQ(VORNExternalDiskPortEnumEunit(0, buf, 5), 0);
  EXPECT_STREQ(buf, "sde ");
  sysfs.WriteHostFile(0, "vorn_pm_info", "vorn_device_list=\"/dev/sdabcdefghijklmnop,/dev/sdf\"\n");
  EXPECT_EQ(VORNExternalDiskPortEnumEunit(0, buf, sizeof buf), -1);
  EXPECT_STREQ(buf, "");
}

TEST_F(ExpansionUnitList, NothingListed) {
  char buf[16];
  EXPECT_EQ(VORNExternalDiskPortEnumEunit(0, buf, sizeof buf), -1);
  sysfs.WriteHostFile(0, "vorn_pm_info", "vorn_device_list=\"sde\"\n");
  EXPECT_EQ(VORNExternalDiskPortEnumEunit(0, buf, sizeof buf), -1);
  EXPECT_EQ(VORNExternalDiskPortEnumEunit(0, nullptr, 16), -1);
  EXPECT_EQ(VLIBCErrGet(), VLIBC_ERR_BAD_PARAM);
}

// M.2 SATA devices: on a card in PCI slot 1, and on the board.
class M2Sata : public DiskMachine {
 protected:
  M2Sata() {
    Settings("usbportcfg=\"0x30000\"\ninternalportcfg=\"0xf\"\n");
    SysfsBuilder::Pci card;
    card.vendor = "0x111d";
    card.device = "0x806e";
    card.config.push_back(SysfsBuilder::ConfigWord(0x420, 0));
    SysfsBuilder::Pci plain;
    std::string port = sysfs.AddPci("", "0000:00:01.0", plain);
    std::string up = sysfs.AddPci(port, "0000:01:00.0", card);
    std::string down = sysfs.AddPci(up, "0000:02:02.0", card);
    std::string sata = sysfs.AddPci(down, "0000:04:00.0", plain);
    sysfs.AddDisk(SataDisk("nvc1", sata, 3, 2));
    sysfs.AddDisk(SataDisk("nvc7", "", 7, 6));
    root.Write("/etc.defaults/extensionPorts",
               "[pci]\npci1=\"0000:00:01.0\"\npci2=\"0000:00:1c.0\"\n");
    root.Write("/proc/sys/kernel/vorn_hw_version", "VX1621\n");
  }
  void CardSupportsSata(const char* yesNo) {
    root.Write("/usr/vorn/etc.defaults/adapter_cards.conf",
               std::string("[Tarvix_sup_sata]\nVX1621=") + yesNo + "\n");
    root.Remove("/run/adapter_cards.conf");
  }
};

TEST_F(M2Sata, CardSupportDecidesWhetherTheDeviceIsBlocked) {
  CardSupportsSata("no");
  EXPECT_EQ(VORNDiskCheckValid("/dev/nvc1"), 0);
  EXPECT_EQ(VORNExternalDiskPortCheck("/dev/nvc1p1"), VORN_PORT_BLOCKED);
  EXPECT_TRUE(Contains(root.SyslogLines(), "The device /dev/nvc1p1 is blocked"));
  CardSupportsSata("yes");
  EXPECT_EQ(VORNDiskCheckValid("/dev/nvc1"), 1);
  EXPECT_EQ(VORNExternalDiskPortCheck("/dev/nvc1p1"), VORN_PORT_M2);
  // An unreadable configuration does not block it.
  root.Remove("/usr/vorn/etc.defaults/adapter_cards.conf");
  root.Remove("/run/adapter_cards.conf");
  EXPECT_EQ(VORNDiskCheckValid("/dev/nvc1"), -1);
  EXPECT_TRUE(Contains(root.SyslogLines(), "failed to get Tarvix adapter card conf"));
  EXPECT_EQ(VORNExternalDiskPortCheck("/dev/nvc1"), VORN_PORT_M2);
  // On the board: valid without asking.
  EXPECT_EQ(VORNDiskCheckValid("/dev/nvc7"), 1);
  EXPECT_EQ(VORNDiskCheckValid("/dev/sda"), 1);
  EXPECT_EQ(VORNDiskCheckValid(nullptr), -1);
}

TEST_F(M2Sata, IndexFromTheAtaPortAndSlotFromThePciMap) {
  CardSupportsSata("yes");
  int index = 0, slot = 0;
  ASSERT_EQ(VORNDiskIndexAndSlotGet("/dev/nvc1p2", &index, &slot), 0);
  EXPECT_EQ(index, 3);
  EXPECT_EQ(slot, 1);
  VORNDiskLocation loc;
  ASSERT_EQ(VORNDiskPathParse("/dev/nvc1p2", &loc), 0);
  EXPECT_EQ(loc.index, 3);
  EXPECT_EQ(loc.container, VORN_CONTAINER_M2);
  EXPECT_EQ(loc.unit, 0);
  EXPECT_EQ(loc.partition, 2);
  EXPECT_EQ(loc.slot, 1);
}

TEST_F(M2Sata, IndexAndSlotFailures) {
  CardSupportsSata("yes");
  int index = 0, slot = 0;
  // On the board no slot map exists for any hardware version.
  EXPECT_EQ(VORNDiskIndexAndSlotGet("/dev/nvc7", &index, &slot), -1);
  EXPECT_TRUE(Contains(root.SyslogLines(), "disk index and slot remap failed"));
  VORNDiskLocation loc;
  EXPECT_EQ(VORNDiskPathParse("/dev/nvc7", &loc), -1);
  EXPECT_TRUE(Contains(root.SyslogLines(), "get disk index and slot fail"));
  // A card in a slot the map does not name.
  root.Write("/etc.defaults/extensionPorts", "[pci]\npci2=\"0000:00:1c.0\"\n");
  EXPECT_EQ(VORNDiskIndexAndSlotGet("/dev/nvc1", &index, &slot), -1);
  EXPECT_TRUE(Contains(root.SyslogLines(), "Fail to get disk PCI slot: /dev/nvc1"));
  // No ATA port above the device.
  root.Remove(
      "/sys/devices/pci0000:00/0000:00:01.0/0000:01:00.0/0000:02:02.0/0000:04:00.0/ata3/"
      "ata_port");
  EXPECT_EQ(VORNDiskIndexAndSlotGet("/dev/nvc1", &index, &slot), -1);
  EXPECT_TRUE(Contains(root.SyslogLines(), "glob found nothing: "));
  EXPECT_TRUE(Contains(root.SyslogLines(), "Fail to get disk host port: /dev/nvc1"));
  EXPECT_EQ(VORNDiskIndexAndSlotGet(nullptr, &index, &slot), -1);
}

}  // namespace
