#include <string>

#include "disk_machine.h"

namespace {

using vxm::test::Contains;
using vxm::test::DiskMachine;
using vxm::test::SataDisk;
using vxm::test::SysfsBuilder;

constexpr const char* kOwnVendor = "0x1f3b";

SysfsBuilder::Pci Ids(const char* vendor, const char* device, const char* subVendor,
                      const char* subDevice) {
  SysfsBuilder::Pci p;
  p.vendor = vendor;
  p.device = device;
  p.subsystemVendor = subVendor;
  p.subsystemDevice = subDevice;
  return p;
}

// A switch card: its upstream port, whose configuration word at 0x420
// carries the model bits.
SysfsBuilder::Pci SwitchCard(unsigned word) {
  SysfsBuilder::Pci p = Ids("0x111d", "0x806e", "0x111d", "0x0000");
  p.config.push_back(SysfsBuilder::ConfigWord(0x420, word));
  return p;
}

class AdapterCard : public DiskMachine {
 protected:
  // A card in the root port 0000:00:01.0: the card's own function, one
  // downstream port, and a function behind it. Gives the last one.
  std::string Card(const SysfsBuilder::Pci& card, const SysfsBuilder::Pci& function) {
    std::string root = sysfs.AddPci("", "0000:00:01.0", Ids("0x8086", "0x1901", "0x8086", "0x0"));
    std::string up = sysfs.AddPci(root, "0000:01:00.0", card);
    std::string down = sysfs.AddPci(up, "0000:02:01.0", Ids("0x111d", "0x806e", "0x0", "0x0"));
    return sysfs.AddPci(down, "0000:03:00.0", function);
  }
  std::string CardFolder() const { return "/sys/devices/pci0000:00/0000:00:01.0/0000:01:00.0"; }
};

TEST_F(AdapterCard, ModelFromPciIdsAndConfigurationBits) {
  struct Case {
    const char* what;
    SysfsBuilder::Pci ids;
    int want;
  };
  const Case cases[] = {
      {"switch, bits 0", SwitchCard(0), VORN_M2_CARD_TARVIX},
      {"switch, bits 1", SwitchCard(1u << 7), VORN_M2_CARD_QUELLON},
      // Bits outside the mask do not count.
      {"switch, bits 1 among others", SwitchCard(0xfffff87fu | (1u << 7)), VORN_M2_CARD_QUELLON},
      {"switch, bits 2", SwitchCard(2u << 7), VORN_M2_CARD_ON_BOARD},
      {"bridge of model 2", Ids("0x1b21", "0x2824", kOwnVendor, "0x2002"), VORN_M2_CARD_BRANTEL},
      {"bridge of model 3", Ids("0x1b21", "0x2824", kOwnVendor, "0x3001"), VORN_M2_CARD_OSMIRA},
      {"bridge of another maker", Ids("0x1b21", "0x2824", "0x1043", "0x2002"),
       VORN_M2_CARD_ON_BOARD},
      {"unrelated function", Ids("0x8086", "0x2922", "0x8086", "0x0"), VORN_M2_CARD_ON_BOARD},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string folder = sysfs.AddPci("", "0000:05:00.0", c.ids);
    EXPECT_EQ(VORNM2AdapterCardGetByDir(folder.c_str()), c.want);
  }
  EXPECT_EQ(VORNM2AdapterCardGetByDir(nullptr), VORN_M2_CARD_NONE);
}

TEST_F(AdapterCard, UnreadableConfigurationSpaceMatchesNoSwitchModel) {
  std::string folder = sysfs.AddPci("", "0000:05:00.0", SwitchCard(0));
  root.Remove(folder + "/config");
  EXPECT_EQ(VORNM2AdapterCardGetByDir(folder.c_str()), VORN_M2_CARD_ON_BOARD);
  EXPECT_TRUE(Contains(root.SyslogLines(), "/config could not be opened"));
  // A space shorter than the word's offset.
  root.Write(folder + "/config", std::string(0x421, '\0'));
  EXPECT_EQ(VORNM2AdapterCardGetByDir(folder.c_str()), VORN_M2_CARD_ON_BOARD);
  EXPECT_TRUE(Contains(root.SyslogLines(), "fscanf failed"));
}

TEST_F(AdapterCard, DeviceFoundTheLevelsOfItsKindAboveIt) {
  // SATA controller behind the card: nvc disks 8 levels above the card.
  std::string sata = Card(SwitchCard(0), Ids("0x1b21", "0x0612", "0x1b21", "0x0"));
  sysfs.AddDisk(SataDisk("nvc1", sata, 3, 2));
  // An NVMe controller behind a model 3 card.
  {
    std::string r = sysfs.AddPci("", "0000:00:1c.0", Ids("0x8086", "0x1902", "0x8086", "0x0"));
    std::string up = sysfs.AddPci(r, "0000:06:00.0", Ids("0x1b21", "0x2824", kOwnVendor, "0x3001"));
    std::string down = sysfs.AddPci(up, "0000:07:00.0", Ids("0x1b21", "0x2824", "0x0", "0x0"));
    std::string nvme = sysfs.AddPci(down, "0000:08:00.0", Ids("0x144d", "0xa808", "0x144d", "0x0"));
    sysfs.AddNvme("nvme0n1", nvme);
    // A SATA device behind the same card is never the card's.
    std::string s2 = sysfs.AddPci(down, "0000:08:00.1", Ids("0x1b21", "0x0612", "0x1b21", "0x0"));
    sysfs.AddDisk(SataDisk("nvc2", s2, 7, 6));
  }
  // A network port of a model 2 card, two levels up from its function.
  {
    std::string r = sysfs.AddPci("", "0000:00:1d.0", Ids("0x8086", "0x1903", "0x8086", "0x0"));
    std::string card =
        sysfs.AddPci(r, "0000:09:00.0", Ids("0x1b21", "0x2824", kOwnVendor, "0x2002"));
    std::string down = sysfs.AddPci(card, "0000:0a:00.0", Ids("0x1b21", "0x2824", "0x0", "0x0"));
    std::string nic = sysfs.AddPci(down, "0000:0b:00.0", Ids("0x8086", "0x10fb", "0x8086", "0x0"));
    sysfs.AddNetPort("eth4", nic);
  }
  // An M.2 SATA device on the board's own controller.
  sysfs.AddDisk(SataDisk("nvc9", "", 9, 8));

  struct Case {
    const char* path;
    int want;
  };
  const Case cases[] = {
      {"/dev/nvc1", VORN_M2_CARD_TARVIX},   {"/dev/nvc1p1", VORN_M2_CARD_TARVIX},
      {"nvc1", VORN_M2_CARD_TARVIX},        {"/dev/nvme0n1p1", VORN_M2_CARD_OSMIRA},
      {"nvme0n1", VORN_M2_CARD_OSMIRA},     {"/dev/nvc2", VORN_M2_CARD_ON_BOARD},
      {"eth4", VORN_M2_CARD_BRANTEL},       {"/dev/nvc9", VORN_M2_CARD_ON_BOARD},
      {"/dev/nvc5", VORN_M2_CARD_ON_BOARD},  // no such device
      {"/dev/sda", VORN_M2_CARD_NONE},      {"/dev/md0", VORN_M2_CARD_NONE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(VORNM2AdapterCardSlotGet(c.path), c.want);
  }
  EXPECT_EQ(VORNM2AdapterCardSlotGet(nullptr), VORN_M2_CARD_NONE);
  EXPECT_TRUE(Contains(root.SyslogLines(), "Fail to get real path of /sys/block/nvc5"));
}

TEST_F(AdapterCard, ModelNames) {
  const char* names[] = {"Tarvix", "Quellon", "Brantel", "Osmira", "ON-BOARD"};
  for (int i = 0; i <= 4; ++i) EXPECT_STREQ(VORNM2AdapterCardModelName(i), names[i]);
  EXPECT_EQ(VORNM2AdapterCardModelName(5), nullptr);
  EXPECT_EQ(VORNM2AdapterCardModelName(-1), nullptr);
  EXPECT_TRUE(Contains(root.SyslogLines(), "Bad Parameter m2cModelID: 5"));
}

TEST_F(AdapterCard, SysfsValueMatchesTheFirstWordsBeginning) {
  root.Write("/sys/x/vendor", "0x111d\n");
  EXPECT_EQ(VORNSysfsValueMatch("/sys/x/vendor", "0x111d"), 1);
  EXPECT_EQ(VORNSysfsValueMatch("/sys/x/vendor", "0x111"), 1);
  EXPECT_EQ(VORNSysfsValueMatch("/sys/x/vendor", "0x111d0"), 0);
  EXPECT_EQ(VORNSysfsValueMatch("/sys/x/missing", "0x111d"), 0);
  EXPECT_EQ(VORNSysfsValueMatch(nullptr, "0x111d"), 0);
}

constexpr const char* kCardConf =
    "[Tarvix_sup_sata]\n"
    "VX1621=yes\n"
    "VX3622=no\n"
    "[Tarvix_sup_nvme]\n"
    "VX1621=yes\n"
    "[Brantel_sup_sata]\n"
    "VX3622=YES\n";

TEST_F(AdapterCard, SupportFromThePerMachineList) {
  struct Case {
    const char* hwVersion;
    const char* card;
    const char* attr;
    int want;
  };
  const Case cases[] = {
      {"VX1621-j\n", "Tarvix", "sup_sata", 1},
      {"VX1621-j\n", "Tarvix", "sup_nvme", 1},
      // No key for the machine in the section: "no".
      {"VX1621-j\n", "Brantel", "sup_sata", 0},
      {"VX3622-j4\n", "Tarvix", "sup_sata", 0},
      {"VX3622\n", "Brantel", "sup_sata", 1},  // "YES" in any case
      {"VX3622\n", "Tarvix", "sup_nvme", 0},
      // No section for it at all.
      {"VX1621\n", "Osmira", "sup_sata", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.hwVersion) + c.card + "_" + c.attr);
    root.Write("/usr/vorn/etc.defaults/adapter_cards.conf", kCardConf);
    root.Write("/proc/sys/kernel/vorn_hw_version", c.hwVersion);
    root.Remove("/run/adapter_cards.conf");
    EXPECT_EQ(VORNAdapterCardConfGet(c.card, c.attr), c.want);
  }
}

TEST_F(AdapterCard, PerMachineListIsMadeOnceAndKept) {
  root.Write("/usr/vorn/etc.defaults/adapter_cards.conf", kCardConf);
  root.Write("/proc/sys/kernel/vorn_hw_version", "VX3622-j\n");
  ASSERT_EQ(VORNAdapterCardConfGet("Brantel", "sup_sata"), 1);
  const std::string list = root.Read("/run/adapter_cards.conf");
  EXPECT_NE(list.find("Tarvix_sup_sata=no\n"), std::string::npos) << list;
  EXPECT_NE(list.find("Tarvix_sup_nvme=no\n"), std::string::npos) << list;
  EXPECT_NE(list.find("Brantel_sup_sata=YES\n"), std::string::npos) << list;
  // A changed configuration is not seen while the list lasts.
  root.Write("/usr/vorn/etc.defaults/adapter_cards.conf", "[Brantel_sup_sata]\nVX3622=no\n");
  EXPECT_EQ(VORNAdapterCardConfGet("Brantel", "sup_sata"), 1);
}

TEST_F(AdapterCard, SupportFailures) {
  root.Write("/proc/sys/kernel/vorn_hw_version", "VX1621\n");
  EXPECT_EQ(VORNAdapterCardConfGet("Tarvix", "sup_sata"), -1);
  EXPECT_TRUE(
      Contains(root.SyslogLines(), "/usr/vorn/etc.defaults/adapter_cards.conf does not exist!"));
  EXPECT_TRUE(Contains(root.SyslogLines(), "failed to generate supported list conf"));
  root.Write("/usr/vorn/etc.defaults/adapter_cards.conf", "VX1621=yes\n");
  EXPECT_EQ(VORNAdapterCardConfGet("Tarvix", "sup_sata"), -1);
  EXPECT_TRUE(Contains(root.SyslogLines(), "did not get any section"));
  root.Write("/usr/vorn/etc.defaults/adapter_cards.conf", kCardConf);
  root.Remove("/proc/sys/kernel/vorn_hw_version");
  EXPECT_EQ(VORNAdapterCardConfGet("Tarvix", "sup_sata"), -1);
  EXPECT_TRUE(Contains(root.SyslogLines(), "Failed to get model name"));
  EXPECT_EQ(VORNAdapterCardConfGet(nullptr, "sup_sata"), -1);
}

TEST_F(AdapterCard, HwVersionIsCutAtTheFirstJ) {
  char buf[32];
  root.Write("/proc/sys/kernel/vorn_hw_version", "VX1621-j-x\n");
  ASSERT_EQ(VORNHwVersionGet(buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "VX1621");
  root.Write("/proc/sys/kernel/vorn_hw_version", "");
  EXPECT_EQ(VORNHwVersionGet(buf, sizeof buf), -1);
  EXPECT_EQ(VORNHwVersionGet(nullptr, 32), -1);
}

}  // namespace
