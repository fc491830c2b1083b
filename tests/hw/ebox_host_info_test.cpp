#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "disk_machine.h"
#include "hw/hw.h"
#include "support/ebox.h"
#include "support/root.h"

namespace {

using vxm::test::AddChip;
using vxm::test::Chip;
using vxm::test::EBoxSupport;
using vxm::test::HostDir;
using vxm::test::TestRoot;

Chip Host(int host, const char* family, const char* model, const char* emid, const char* devices,
          const char* sataHost, const char* portNo) {
  Chip c;
  c.host = host;
  c.family = family;
  c.unique = model;
  c.emid = emid;
  c.devices = devices;
  c.info = {{"sata_host", sataHost}, {"port_no", portNo}};
  return c;
}

// Two units: a Halvet on host 1 with further chips found by sata_host
// (hosts 3 and 5) and by port_no (host 4), a Tivra on host 2 with one
// further chip; host 7 belongs to no unit; host 8 is a plain SCSI host and
// host 0 a chip without disks.
void TwoUnits(const TestRoot& root) {
  EBoxSupport(root, 1);
  AddChip(root, Host(1, "3xxx", "Halvet", "0", "/dev/sdq,/dev/sdr,/dev/sds", "1", "0"));
  Chip tivra = Host(2, "9705", "Tivra", "0", "/dev/sdaq,/dev/sdar,/dev/sdas", "2", "1");
  tivra.info.emplace_back("deepsleep_support", "yes");
  AddChip(root, tivra);
  AddChip(root, Host(3, "3xxx", "Halvet", "2", "/dev/sdx", "1", "5"));
  AddChip(root, Host(4, "3xxx", "Halvet", "1", "/dev/sdv", "9", "0"));
  AddChip(root, Host(5, "3xxx", "Halvet", "1", "/dev/sdw", "1", "6"));
  AddChip(root, Host(6, "9705", "Tivra", "1", "/dev/sdat", "2", "1"));
  AddChip(root, Host(7, "3xxx", "Halvet", "1", "/dev/sdz", "7", "7"));
  root.Write(HostDir(8) + "proc_name", "ahci\n");
  AddChip(root, Host(0, "3xxx", "Amsel", "0", "", "0", "0"));
}

std::vector<std::string> Disks(const VORNEBoxHostInfo* r) {
  std::vector<std::string> out;
  for (int i = 0; i < r->pslDisks->count; ++i) out.emplace_back(VLIBCSzListGet(r->pslDisks, i));
  return out;
}

std::vector<int> Chain(const VORNEBoxHostInfo* r) {
  std::vector<int> out;
  for (const VORNEBoxHandle* h = r->handle.next; h; h = h->next) out.push_back(h->unit);
  return out;
}

TEST(EBoxHostInfo, UnitsMergeTheirFurtherChips) {
  TestRoot root;
  TwoUnits(root);
  VORNEBoxHostInfo* list = nullptr;
  ASSERT_EQ(VORNScsiHostEnum(&list), 2);
  ASSERT_NE(list, nullptr);
  ASSERT_NE(list->next, nullptr);
  const VORNEBoxHostInfo* halvet = list;
  const VORNEBoxHostInfo* tivra = list->next;
  EXPECT_EQ(tivra->next, nullptr);

  EXPECT_EQ(halvet->unit, 1u);
  EXPECT_STREQ(halvet->szHostDir, "/sys/class/scsi_host/host1/");
  EXPECT_STREQ(halvet->szDeviceId, "0x3726");
  EXPECT_STREQ(halvet->szVendorId, "0x1095");
  // EMID 2, 1 and 1 arrive in that order and join as 1, 1, 2.
  EXPECT_EQ(Chain(halvet), (std::vector<int>{1, 4, 5, 3}));
  EXPECT_EQ(Disks(halvet), (std::vector<std::string>{"/dev/sdq", "/dev/sdr", "/dev/sds", "/dev/sdv",
                                                     "/dev/sdw", "/dev/sdx"}));
  EXPECT_EQ(Chain(tivra), (std::vector<int>{2, 6}));
  EXPECT_EQ(Disks(tivra),
            (std::vector<std::string>{"/dev/sdaq", "/dev/sdar", "/dev/sdas", "/dev/sdat"}));
  EXPECT_EQ(halvet->deepSleep, 0);
  EXPECT_EQ(tivra->deepSleep, 1);
  EXPECT_EQ(halvet->seq, 1u);
  // The unit handle routes over all four chips.
  VORNEBoxHandle* u = const_cast<VORNEBoxHandle*>(&halvet->handle);
  EXPECT_EQ(u->MaxDiskGet(u), 12);

  char name[32];
  struct Lookup {
    const char* disk;
    int index;
    const char* name;
  };
  const Lookup lookups[] = {
      {"/dev/sdq", 0, "Halvet-1"}, {"/dev/sdw", 4, "Halvet-1"}, {"/dev/sdat", 3, "Tivra-1"},
      {"/dev/sdz", -1, nullptr},   {"/dev/sda", -1, nullptr},   {"/dev/sdaqx", -1, nullptr},
  };
  for (const auto& l : lookups) {
    SCOPED_TRACE(l.disk);
    std::strcpy(name, "untouched");
    EXPECT_EQ(VORNEBoxHostNameGet(l.disk, name, sizeof name, list), l.index);
    EXPECT_STREQ(name, l.name ? l.name : "untouched");
  }
  // A name that does not fit is not cut into another name.
  EXPECT_EQ(VORNEBoxHostNameGet("/dev/sdq", name, 6, list), -1);
  VORNEBoxHostInfoListFree(list);
}

TEST(EBoxHostInfo, UnitsAreNumberedAfterTheSequenceFile) {
  struct Case {
    const char* seq;  // nullptr: no file
    const char* halvet;
    const char* tivra;
  };
  const Case cases[] = {
      {nullptr, "Halvet-1", "Tivra-1"},
      {"sdq,sdaq", "Halvet-1", "Tivra-2"},
      {"sdaq,sdq", "Halvet-2", "Tivra-1"},
      // An item that leads another device name matches it.
      {"sda", "Halvet-0", "Tivra-1"},
      {"", "Halvet-1", "Tivra-1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seq ? c.seq : "(no file)");
    TestRoot root;
    TwoUnits(root);
    if (c.seq) root.Write("/tmp/eunitseq", std::string("eunitseq=") + c.seq + "\n");
    char name[32];
    EXPECT_EQ(VORNEBoxDiskLookup("/dev/sds", name, sizeof name), 2);
    EXPECT_STREQ(name, c.halvet);
    EXPECT_EQ(VORNEBoxDiskLookupAnyUnit("/dev/sdar", name, sizeof name), 1);
    EXPECT_STREQ(name, c.tivra);
  }
}

TEST(EBoxHostInfo, UnknownModelIsNamedUnknown) {
  TestRoot root;
  EBoxSupport(root, 1);
  AddChip(root, Host(3, "3xxx", "Zorro", "0", "/dev/sdc", "1", "0"));
  char name[32];
  EXPECT_EQ(VORNEBoxDiskLookup("/dev/sdc", name, sizeof name), 0);
  EXPECT_STREQ(name, "Unknown-1");
}

TEST(EBoxHostInfo, NoSupportNoUnits) {
  TestRoot root;
  TwoUnits(root);
  EBoxSupport(root, 3);
  char name[32] = "untouched";
  EXPECT_EQ(VORNEBoxDiskLookup("/dev/sdq", name, sizeof name), -1);
  EXPECT_STREQ(name, "untouched");
  VORNEBoxHostInfo* list = nullptr;
  EXPECT_EQ(VORNScsiHostEnum(&list), 0);
  EXPECT_EQ(list, nullptr);
}

TEST(EBoxHostInfo, FurtherChipsSortByEmidValue) {
  TestRoot root;
  EBoxSupport(root, 1);
  AddChip(root, Host(1, "3xxx", "Halvet", "0", "/dev/sdb", "1", "0"));
  AddChip(root, Host(2, "3xxx", "Halvet", "1", "/dev/sdc", "1", "0"));
  AddChip(root, Host(3, "3xxx", "Halvet", "x", "/dev/sdd", "1", "0"));
  VORNEBoxHostInfo* list = nullptr;
  ASSERT_EQ(VORNScsiHostEnum(&list), 1);
  // EMID "x" converts to 0 and goes before EMID 1.
  EXPECT_EQ(Chain(list), (std::vector<int>{1, 3, 2}));
  VORNEBoxHostInfoListFree(list);
}

}  // namespace

namespace {

// The disk code names and places an expansion-unit disk by its unit.
class EBoxDiskLocation : public vxm::test::DiskMachine {};

TEST_F(EBoxDiskLocation, DiskOfAUnitIsNamedAndPlaced) {
  Settings("usbportcfg=\"0x30000\"\ninternalportcfg=\"0xf\"\nesataportcfg=\"0x10\"\n");
  EBoxSupport(root, 1);
  AddChip(root, Host(6, "9705", "Tivra", "0", "/dev/sdea,/dev/sdeb,/dev/sdec", "1", "0"));
  char buf[32] = "";
  EXPECT_EQ(VORNDiskLocateHostGet("/dev/sdeb", buf, sizeof buf, 1), 0);
  EXPECT_STREQ(buf, "Tivra-1");
  VORNDiskLocation loc{};
  ASSERT_EQ(VORNDiskPathParse("/dev/sdeb", &loc), 0);
  EXPECT_EQ(loc.container, VORN_CONTAINER_EUNIT);
  EXPECT_EQ(loc.unit, 5);
  EXPECT_EQ(loc.index, 2);
  // A disk the unit does not list keeps the enclosure's own name.
  EXPECT_EQ(VORNDiskLocateHostGet("/dev/sded", buf, sizeof buf, 1), 0);
  EXPECT_STREQ(buf, "Enclosure-5");
}

}  // namespace
