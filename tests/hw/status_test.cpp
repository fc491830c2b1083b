#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "disk_machine.h"
#include "live_disks.h"
#include "platform/io.h"

namespace {

using vxm::test::Contains;
using vxm::test::DiskMachine;
using vxm::test::SataDisk;
using vxm::test::TestRoot;

constexpr const char* kTool = "/usr/vorn/sbin/vornstorage";
constexpr const char* kMask = "/run/vornstorage/disks/sda/mask_serial";

class DiskStatus : public DiskMachine {
 protected:
  DiskStatus() {
    Settings(
        "usbportcfg=\"0x30000\"\ninternalportcfg=\"0xf\"\nesataportcfg=\"0x10\"\n"
        "upnpmodelname=\"VX1621\"\n");
    auto d = SataDisk("sda");
    d.vendor = "VXM Vornimax Inc";
    sysfs.AddDisk(d);
  }
};

TEST_F(DiskStatus, MakersOwnDiskByVendorAnywhereInIt) {
  EXPECT_EQ(VORNDiskIsVornimax("/dev/sda"), 1);
  sysfs.WriteBlockFile("sda", "device/vendor", "ATA     \n");
  sysfs.WriteBlockFile("sda", "device/model", "WDC WD40EFRX\n");
  EXPECT_EQ(VORNDiskIsVornimax("/dev/sda"), 0);
  root.Write("/run/vornstorage/disks/sda/vendor", "Vornimax");
  EXPECT_EQ(VORNDiskIsVornimax("/dev/sda"), 1);
  EXPECT_EQ(VORNDiskIsVornimax("/dev/sdk"), 0);  // no vendor at all
  EXPECT_EQ(VORNDiskIsVornimax(nullptr), -1);
}

TEST_F(DiskStatus, SerialMaskFromTheCache) {
  root.StubTool(kTool);
  root.Write(kMask, "1\n");
  EXPECT_EQ(VORNDiskIsMaskSerial("/dev/sda"), 1);
  root.Write(kMask, "0\n");
  EXPECT_EQ(VORNDiskIsMaskSerial("/dev/sda"), 0);
  EXPECT_EQ(VORNDiskIsMaskSerial(nullptr), 0);
  EXPECT_TRUE(root.StubCalls(kTool).empty());
}

TEST_F(DiskStatus, SerialMaskRefreshedOnlyForTheMakersSpinningDisks) {
  root.Mkdir("/run/vornstorage/disks/sda");
  root.StubTool(kTool, {"", 0, "echo 1 > '" + root.Host(kMask) + "'"});
  // A solid-state disk: no refresh.
  sysfs.WriteBlockFile("sda", "queue/rotational", "0\n");
  EXPECT_EQ(VORNDiskIsMaskSerial("/dev/sda"), 0);
  EXPECT_TRUE(root.StubCalls(kTool).empty());
  // Another maker's disk: no refresh either.
  sysfs.WriteBlockFile("sda", "queue/rotational", "1\n");
  sysfs.WriteBlockFile("sda", "device/vendor", "ATA\n");
  EXPECT_EQ(VORNDiskIsMaskSerial("/dev/sda"), 0);
  EXPECT_TRUE(root.StubCalls(kTool).empty());
  sysfs.WriteBlockFile("sda", "device/vendor", "VXM Vornimax Inc\n");
  EXPECT_EQ(VORNDiskIsMaskSerial("/dev/sda"), 1);
  EXPECT_EQ(root.StubCalls(kTool),
            (std::vector<std::vector<std::string>>{{"--reset-disk-attr", "sda", "serial-mask"}}));
  EXPECT_TRUE(
      Contains(root.SyslogLines(), "Failed to get mask_serial status of /dev/sda, retry it"));
}

TEST_F(DiskStatus, SerialMaskToolThatFailsLeavesItUnmasked) {
  root.Mkdir("/run/vornstorage/disks/sda");
  root.StubTool(kTool, 1);
  EXPECT_EQ(VORNDiskIsMaskSerial("/dev/sda"), 0);
  EXPECT_EQ(root.StubCalls(kTool).size(), 1u);
  EXPECT_TRUE(Contains(root.SyslogLines(), "Failed to re-get mask_serial status of /dev/sda"));
}

TEST_F(DiskStatus, SecureEraseByALiveProcess) {
  pid_t done = ::fork();
  if (done == 0) ::_exit(0);
  int status;
  ::waitpid(done, &status, 0);
  struct Case {
    const char* what;
    std::string value;
    int want;
  };
  const Case cases[] = {
      {"this process", std::to_string(::getpid()), 1},
      {"a finished process", std::to_string(done), 0},
      {"pid 0", "0", 0},
      {"a negative pid", "-1", 0},
      {"no number", "abc", 0},
      // Cut to 32 bits this would be pid 1, which is always alive.
      {"beyond the pid range", "4294967297", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    root.Write("/tmp/diskerasingpid",
               "/dev/sdb=" + std::to_string(::getpid()) + "\n/dev/sda=" + c.value + "\n");
    EXPECT_EQ(VORNDiskIsSecureErasing("/dev/sda"), c.want);
  }
  EXPECT_EQ(VORNDiskIsSecureErasing("/dev/sdc"), 0);
  root.Remove("/tmp/diskerasingpid");
  EXPECT_EQ(VORNDiskIsSecureErasing("/dev/sdb"), 0);
  EXPECT_EQ(VORNDiskIsSecureErasing(nullptr), 0);
  EXPECT_EQ(VLIBCErrGet(), VLIBC_ERR_BAD_PARAM);
}

TEST_F(DiskStatus, WhereTheDiskSitsForDisplay) {
  char buf[32] = "untouched";
  EXPECT_EQ(VORNDiskLocateHostGet("/dev/sda", buf, sizeof buf, 0), 0);
  EXPECT_STREQ(buf, "untouched");
  EXPECT_EQ(VORNDiskLocateHostGet("/dev/sda", buf, sizeof buf, 1), 0);
  EXPECT_STREQ(buf, "VX1621");
  // An expansion-unit disk whose unit cannot be named.
  EXPECT_EQ(VORNDiskLocateHostGet("/dev/sdea", buf, sizeof buf, 1), 0);
  EXPECT_STREQ(buf, "Enclosure-5");
  EXPECT_TRUE(Contains(root.SyslogLines(), "Failed to get ebox name of disk: /dev/sdea"));
  EXPECT_EQ(VORNDiskLocateHostGetAnyUnit("/dev/sdeb", buf, sizeof buf, 0), 0);
  EXPECT_STREQ(buf, "Enclosure-5");
  EXPECT_EQ(VORNDiskLocateHostGet("/dev/md0", buf, sizeof buf, 1), -1);
  Settings("usbportcfg=\"0x30000\"\ninternalportcfg=\"0xf\"\n");
  EXPECT_EQ(VORNDiskLocateHostGet("/dev/sda", buf, sizeof buf, 1), -1);
  EXPECT_TRUE(Contains(root.SyslogLines(), "Failed to get value of upnpmodelname in "));
}

TEST_F(DiskStatus, SataHostDriverByProcName) {
  auto mv = SataDisk("sdb", "", 2, 1);
  mv.procName = "mv14xx";
  sysfs.AddDisk(mv);
  auto soc = SataDisk("sdc", "", 3, 2);
  soc.procName = "mvSata";
  sysfs.AddDisk(soc);
  sysfs.AddDisk(SataDisk("sdd", "", 4, 3));
  sysfs.WriteHostFile(3, "proc_name", "mv");
  struct Case {
    const char* path;
    int mv1475, soc;
  };
  const Case cases[] = {
      {"/dev/sda", 0, 0},
      {"/dev/sdb", 1, 0},
      {"/dev/sdc", 0, 1},
      // A line that is the start of the driver's name counts as it.
      {"/dev/sdd", 1, 1},
      {"/dev/sdk", -1, -1},  // no such disk
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(VORNDiskIsMv1475Driver(c.path), c.mv1475);
    EXPECT_EQ(VORNDiskIsMvSocDriver(c.path), c.soc);
  }
  EXPECT_TRUE(Contains(root.SyslogLines(), "Can't get sata chip name from pattern "));
  EXPECT_EQ(VORNDiskIsMv1475Driver(nullptr), -1);
}

TEST_F(DiskStatus, BiosDeviceOpensForReadingAndWriting) {
  EXPECT_EQ(VORNBiosOpen(), -1);
  root.Write("/dev/vornbios", "");
  vxm::UniqueFd fd(VORNBiosOpen());
  ASSERT_TRUE(fd);
  EXPECT_EQ(::write(fd.get(), "x", 1), 1);
}

TEST_F(DiskStatus, StatusDebugNeedsTheSettingAndTheSerial) {
  root.Write("/tmp/.disk_status_debug", "[S1]\ntemp=45\n");
  char value[128];
  EXPECT_EQ(VORNDiskStatusDebugGet("/dev/sda", "temp", value), 0);
  Settings("support_disk_status_debug=\"yes\"\n");
  // The disk does not answer its identity here.
  EXPECT_EQ(VORNDiskStatusDebugGet("/dev/sda", "temp", value), -1);
  EXPECT_EQ(VLIBCErrGet(), VLIBC_ERR_CHILD);
  int temp;
  EXPECT_EQ(VORNDiskStatusDebugTempGet("/dev/sda", &temp), -1);
  EXPECT_EQ(VORNDiskStatusDebugGet(nullptr, "temp", value), -1);
  EXPECT_EQ(VORNDiskStatusDebugTempGet("/dev/sda", nullptr), -1);
  EXPECT_EQ(VLIBCErrGet(), VLIBC_ERR_BAD_PARAM);
  char code[8];
  EXPECT_EQ(VORNDiskStatusDebugAdvCodeGet("/dev/sda", code, 0), -1);
}

TEST_F(DiskStatus, StatusDebugSectionOfTheSerial) {
  root.Write("/tmp/.disk_status_debug", "[S1]\ntemp=45\nsmart_test=none\n[S2]\n");
  char value[128];
  EXPECT_EQ(vxm::hw::StatusDebugLookup("S1", "temp", value), 1);
  EXPECT_STREQ(value, "45");
  EXPECT_EQ(vxm::hw::StatusDebugLookup("S1", "unc", value), 0);
  EXPECT_EQ(vxm::hw::StatusDebugLookup("S2", "temp", value), 0);
  EXPECT_EQ(vxm::hw::StatusDebugLookup("S3", "temp", value), 0);
  root.Remove("/tmp/.disk_status_debug");
  EXPECT_EQ(vxm::hw::StatusDebugLookup("S1", "temp", value), -1);
}

TEST_F(DiskStatus, StatusDebugValues) {
  struct Word {
    const char* text;
    int rc, code;
  };
  const Word words[] = {
      {"completed", 1, 1}, {"aborted", 1, 2}, {"interrupted", 1, 3},
      {"damage", 1, 4},    {"none", 1, 6},    {"Completed", 0, 0},  // the case counts
      {"", 0, 0},
  };
  for (const auto& w : words) {
    SCOPED_TRACE(w.text);
    int code = -1;
    EXPECT_EQ(vxm::hw::StatusDebugSmartTest(w.text, &code), w.rc);
    EXPECT_EQ(code, w.code);
  }
  struct Number {
    const char* text;
    int rc, value;
  };
  const Number numbers[] = {
      {"45", 1, 45},
      {"-3", 1, -3},
      {"2147483647", 1, 2147483647},
      {"2147483648", 0, -1},  // beyond int32, though a long holds it
      {"-2147483649", 0, -1},
      {"99999999999999999999", 0, -1},
      {"abc", 0, -1},
  };
  for (const auto& n : numbers) {
    SCOPED_TRACE(n.text);
    int value = -1;
    EXPECT_EQ(vxm::hw::StatusDebugInt(n.text, &value), n.rc);
    EXPECT_EQ(value, n.value);
  }
}

TEST_F(DiskStatus, StatusDebugSmartInfoItems) {
  VORNDiskSmartInfo* list = nullptr;
  ASSERT_EQ(
      vxm::hw::StatusDebugSmartInfo(";;#5, Reallocated, 100, 10;#197, Pending, 98, 0;", &list), 1);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->text0, nullptr);
  EXPECT_STREQ(list->text1, "5");
  EXPECT_STREQ(list->text2, "Reallocated");
  EXPECT_STREQ(list->text3, "100");
  EXPECT_EQ(list->text4, nullptr);
  EXPECT_STREQ(list->text5, "10");
  ASSERT_NE(list->next, nullptr);
  EXPECT_STREQ(list->next->text1, "197");
  EXPECT_STREQ(list->next->text5, "0");
  EXPECT_EQ(list->next->next, nullptr);
  VORNDiskSmartInfoListFree(list);
  list = reinterpret_cast<VORNDiskSmartInfo*>(0x1);
  ASSERT_EQ(vxm::hw::StatusDebugSmartInfo(";;", &list), 1);
  EXPECT_EQ(list, nullptr);
}

// Each public getter reads its own key of the disk's section: every key
// holds a value that no other key could give.
using StatusDebugOfALiveDisk = vxm::test::LiveDisks;

TEST_F(StatusDebugOfALiveDisk, EachGetterReadsItsKey) {
  Add("sda");
  Settings(
      "usbportcfg=\"0x30000\"\ninternalportcfg=\"0xf\"\nesataportcfg=\"0x10\"\n"
      "support_disk_status_debug=\"yes\"\n");
  root.Write("/tmp/.disk_status_debug",
             "[WD-sda]\nsmart_info=;#5, Reallocated, 100, 10;\nsmart_test=aborted\n"
             "adv_code=A17\nunc=7\nlife=93\ntemp=51\n");
  VORNDiskSmartInfo* list = nullptr;
  ASSERT_EQ(VORNDiskStatusDebugSmartInfoGet("/dev/sda", &list), 1);
  ASSERT_NE(list, nullptr);
  EXPECT_STREQ(list->text1, "5");
  EXPECT_STREQ(list->text2, "Reallocated");
  EXPECT_EQ(list->next, nullptr);
  VORNDiskSmartInfoListFree(list);
  int code = -1;
  EXPECT_EQ(VORNDiskStatusDebugSmartTestGet("/dev/sda", &code), 1);
  EXPECT_EQ(code, VORN_SMART_TEST_ABORTED);
  char adv[8] = "";
  EXPECT_EQ(VORNDiskStatusDebugAdvCodeGet("/dev/sda", adv, sizeof adv), 1);
  EXPECT_STREQ(adv, "A17");
  int unc = -1, life = -1;
  EXPECT_EQ(VORNDiskStatusDebugUncGet("/dev/sda", &unc), 1);
  EXPECT_EQ(unc, 7);
  EXPECT_EQ(VORNDiskStatusDebugLifeGet("/dev/sda", &life), 1);
  EXPECT_EQ(life, 93);
}

}  // namespace
