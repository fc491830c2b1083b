#include <string>
#include <vector>

#include "disk_machine.h"

namespace {

using vxm::test::Contains;
using vxm::test::DiskMachine;

std::vector<std::string> Names(const vlibc::SzList& list) {
  std::vector<std::string> out;
  for (int i = 0; i < list.count(); ++i) out.emplace_back(list[i]);
  return out;
}

class PortEnum : public DiskMachine {
 protected:
  PortEnum() {
    Settings(
        "usbportcfg=\"0x30000\"\ninternalportcfg=\"0xf\"\nesataportcfg=\"0x10\"\n"
        "cacheportcfg=\"0x40\"\n");
    for (const char* name : {"sdc", "sda", "sdb", "sdq", "sde", "sdg", "sysd1", "vornboot", "isd1"})
      root.Mkdir(std::string("/sys/block/") + name);
  }
};

TEST_F(PortEnum, NamesOfEachPortType) {
  struct Case {
    int type;
    int rc;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {VORN_PORT_INTERNAL, 0, {"sda", "sdb", "sdc"}},
      {VORN_PORT_USB, 0, {"sdq"}},
      {VORN_PORT_ESATA, 0, {"sde"}},
      {VORN_PORT_EUNIT, 0, {}},  // none of that type: an empty list
      {VORN_PORT_M2, 0, {"sdg"}},
      {VORN_PORT_SYSD, 0, {"sysd1"}},
      {VORN_PORT_BOOT, 0, {"vornboot"}},
      {VORN_PORT_ISD, 0, {"isd1"}},
      {VORN_PORT_SDMMC, -1, {}},
      {VORN_PORT_OTHER, -1, {}},
      {0, -1, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    vlibc::SzList list(1024);
    EXPECT_EQ(VORNExternalDiskPortEnum(c.type, list.addr()), c.rc);
    EXPECT_EQ(Names(list), c.names);
  }
  EXPECT_TRUE(Contains(root.SyslogLines(), "disk port type doesn't exist"));
  EXPECT_EQ(VORNExternalDiskPortEnum(VORN_PORT_INTERNAL, nullptr), -1);
  EXPECT_TRUE(Contains(root.SyslogLines(), "device name list can not be NULL"));
}

// An M.2 SATA device on a card that may not carry SATA devices.
TEST_F(PortEnum, UntypedListingLeavesBlockedDevicesOut) {
  vxm::test::SysfsBuilder::Pci card;
  card.vendor = "0x111d";
  card.device = "0x806e";
  card.config.push_back(vxm::test::SysfsBuilder::ConfigWord(0x420, 0));
  vxm::test::SysfsBuilder::Pci plain;
  const std::string port = sysfs.AddPci("", "0000:00:01.0", plain);
  const std::string up = sysfs.AddPci(port, "0000:01:00.0", card);
  const std::string down = sysfs.AddPci(up, "0000:02:02.0", card);
  const std::string sata = sysfs.AddPci(down, "0000:04:00.0", plain);
  sysfs.AddDisk(vxm::test::SataDisk("nvc1", sata, 3, 2));
  root.Write("/proc/sys/kernel/vorn_hw_version", "VX1621\n");
  root.Write("/usr/vorn/etc.defaults/adapter_cards.conf", "[Tarvix_sup_sata]\nVX1621=no\n");
  vlibc::SzList patterns(1024);
  VLIBCSzListPush(patterns.addr(), "/sys/block/nvc*");
  VLIBCSzListPush(patterns.addr(), "/sys/block/sd[ab]");
  VLIBCSzListPush(patterns.addr(), "/sys/block/none*");
  vlibc::SzList names(1024);
  EXPECT_EQ(VORNDiskPathGlobAndPortCheck(patterns.get(), nullptr, 0, names.addr()), 0);
  EXPECT_EQ(Names(names), (std::vector<std::string>{"sda", "sdb"}));
  vlibc::SzList m2(1024);
  EXPECT_EQ(VORNExternalDiskPortEnumM2Sata(m2.addr()), 0);
  EXPECT_EQ(m2.count(), 0);
  root.Write("/usr/vorn/etc.defaults/adapter_cards.conf", "[Tarvix_sup_sata]\nVX1621=yes\n");
  root.Remove("/run/adapter_cards.conf");
  EXPECT_EQ(VORNExternalDiskPortEnumM2Sata(m2.addr()), 0);
  EXPECT_EQ(Names(m2), std::vector<std::string>{"nvc1"});
}

TEST_F(PortEnum, GlobCheckRefusesBadArguments) {
  vlibc::SzList patterns(1024);
  vlibc::SzList names(1024);
  const int types[] = {VORN_PORT_USB};
  struct Case {
    const char* what;
    const VLIBSzList* patterns;
    const int* types;
    int count;
    VLIBSzList** names;
  };
  const Case cases[] = {
      {"types without count", patterns.get(), types, 0, names.addr()},
      {"count without types", patterns.get(), nullptr, 1, names.addr()},
      {"no patterns", nullptr, types, 1, names.addr()},
      {"no names", patterns.get(), types, 1, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(VORNDiskPathGlobAndPortCheck(c.patterns, c.types, c.count, c.names), -1);
  }
  EXPECT_TRUE(Contains(root.SyslogLines(), "Bad parameter"));
  EXPECT_EQ(VORNDiskPathGlobAndPortCheck(patterns.get(), types, 1, names.addr()), 0);
  EXPECT_EQ(VORNExternalDiskPortEnumEmpty(names.addr()), 0);
  EXPECT_EQ(names.count(), 0);
  EXPECT_EQ(VORNExternalDiskPortEnumEmpty(nullptr), -1);
}

TEST_F(PortEnum, SystemDisksInInstallOrder) {
  struct Case {
    const char* settings;
    std::vector<std::string> already;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"", {}, {"sda", "sdb", "sdc"}},
      {"", {"sdb"}, {"sdb", "sda", "sdc"}},
      {"root_on_isolated_disk=\"yes\"\n", {}, {"sysd1"}},
      {"support_dual_head=\"yes\"\n", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.settings);
    root.Remove("/tmp/.not.dualhead");
    Settings(std::string("usbportcfg=\"0x30000\"\ninternalportcfg=\"0xf\"\n") + c.settings);
    vlibc::SzList list(1024);
    for (const auto& name : c.already) VLIBCSzListPush(list.addr(), name.c_str());
    EXPECT_EQ(VORNExternalDiskPortEnumSystemDisks(list.addr()), 0);
    EXPECT_EQ(Names(list), c.want);
  }
  EXPECT_EQ(VORNExternalDiskPortEnumSystemDisks(nullptr), -1);
}

TEST_F(PortEnum, InternalNamesWithoutM2Devices) {
  vlibc::SzList list(1024);
  EXPECT_EQ(VORNExternalDiskPortEnumInternal(list.addr()), 0);
  EXPECT_EQ(Names(list), (std::vector<std::string>{"sda", "sdb", "sdc"}));
  EXPECT_EQ(VORNExternalDiskPortEnumInternal(nullptr), -1);
}

TEST_F(PortEnum, HostEnumerationWithoutUnitCode) {
  root.Remove("/sys/block/sda");
  sysfs.AddDisk(vxm::test::SataDisk("sda", "", 1, 0));
  VORNEBoxHostInfo* list = nullptr;
  EXPECT_EQ(VORNScsiHostEnum(&list), 0);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(VORNScsiHostEnum(nullptr), -1);
  root.Remove("/sys/class/scsi_host");
  EXPECT_EQ(VORNScsiHostEnum(&list), -1);
}

}  // namespace
