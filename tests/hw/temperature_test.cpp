#include <cstdio>
#include <string>
#include <vector>

#include "live_disks.h"

namespace {

using vxm::test::Bytes;
using vxm::test::Contains;
using vxm::test::LiveDisks;
using vxm::test::PassThroughDisk;

constexpr const char* kSgRaw = "/usr/vorn/bin/sg_raw";
constexpr const char* kSgSatIdentify = "/usr/vorn/bin/sg_sat_identify";

// sg_raw's dump of the SCT status sector: 16 bytes a line after a hex
// offset, with the current temperature at byte 200.
std::string SctDump(int temperature) {
  std::string out = "Received 512 bytes of data:\n";
  char buf[16];
  for (int line = 0; line < 32; ++line) {
    std::snprintf(buf, sizeof buf, " %02x    ", line * 16);
    out += buf;
    for (int i = 0; i < 16; ++i) {
      const int at = line * 16 + i;
      std::snprintf(buf, sizeof buf, " %02x", at == 200 ? temperature : (at == 0 ? 2 : 0));
      out += buf;
    }
    out += "    ................\n";
  }
  return out;
}

// sg_sat_identify's dump: 8 words a line after a hex word offset.
std::string IdentifyDump(unsigned word206, bool header = true) {
  std::string out = header ? "Response for IDENTIFY DEVICE ATA command:\n" : "";
  char buf[8];
  for (int line = 0; line < 32; ++line) {
    std::snprintf(buf, sizeof buf, " %02x    ", line * 8);
    out += buf;
    for (int i = 0; i < 8; ++i) {
      std::snprintf(buf, sizeof buf, " %04x", line * 8 + i == 206 ? word206 : 0x0040);
      out += buf;
    }
    out += "\n";
  }
  return out;
}

using Temperature = LiveDisks;

// A fresh machine per case.
TEST(TemperatureReadings, SctSmartAndTheirFallbacks) {
  struct Case {
    const char* what;
    const char* state;
    const char* sctSupport;  // "" for no cache file
    int sctByte;
    int sgRawExit;
    std::vector<PassThroughDisk::Attribute> attributes;
    int want;
    bool sgRawRuns;
  };
  const Case cases[] = {
      {"sct", "running", "1", 42, 0, {{194, {45}}}, 42, true},
      {"sct above 100", "running", "1", 120, 0, {{194, {45}}}, 45, true},
      {"sg_raw fails", "running", "1", 42, 1, {{194, {45}}}, 45, true},
      {"no sct", "running", "0", 42, 0, {{194, {45}}}, 45, false},
      {"no sct cache", "running", "", 42, 0, {{194, {45}}}, 45, false},
      {"offline", "offline", "1", 42, 0, {{194, {45}}}, -1, false},
      {"only 190", "running", "", 0, 0, {{9, {1}}, {190, {33}}}, 33, false},
      {"no attribute", "running", "", 0, 0, {{9, {1}}}, -1, false},
      {"implausible", "running", "", 0, 0, {{194, {230}}}, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    vxm::test::TestRoot machine;
    vxm::test::SysfsBuilder tree(machine);
    machine.Write(VLIBC_DEFAULTS_CONF, "usbportcfg=\"0x30000\"\ninternalportcfg=\"0xf\"\n");
    vxm::test::ForgetDiskAnswers();
    tree.AddDisk(vxm::test::SataDisk("sda"));
    tree.WriteBlockFile("sda", "device/state", std::string(c.state) + "\n");
    PassThroughDisk disk(machine, "sda");
    disk.Answer("smart_data", PassThroughDisk::SmartData(c.attributes));
    if (*c.sctSupport)
      machine.Write("/run/vornstorage/disks/sda/sct_cmd_support", std::string(c.sctSupport) + "\n");
    machine.StubTool(kSgRaw, {SctDump(c.sctByte), c.sgRawExit, ""});
    EXPECT_EQ(VORNDiskTemperatureGet("/dev/sda"), c.want);
    const auto calls = machine.StubCalls(kSgRaw);
    EXPECT_EQ(calls.size(), c.sgRawRuns ? 1u : 0u);
    if (!calls.empty()) {
      const std::vector<std::string> args = {"-r", "512", machine.Host("/dev/sda"),
                                             "85", "08",  "0e",
                                             "00", "00",  "00",
                                             "01", "00",  "e0",
                                             "00", "00",  "00",
                                             "00", "00",  "2f",
                                             "00"};
      EXPECT_EQ(calls[0], args);
    }
    if (c.want == -1 && std::string(c.state) == "offline") {
      EXPECT_TRUE(disk.TakeRequests().empty());  // the disk was not asked
    }
  }
  vxm::test::ForgetDiskAnswers();
}

TEST_F(Temperature, DebugOverrideWinsAndIsCapped) {
  Add("sda");
  Settings("usbportcfg=\"0x30000\"\ninternalportcfg=\"0xf\"\nsupport_disk_status_debug=\"yes\"\n");
  root.Write("/tmp/.disk_status_debug", "[WD-sda]\ntemp=250\n");
  EXPECT_EQ(VORNDiskTemperatureGet("/dev/sda"), 0);
  root.Write("/tmp/.disk_status_debug", "[WD-sda]\ntemp=51\n");
  EXPECT_EQ(VORNDiskTemperatureGet("/dev/sda"), 51);
  root.Write("/tmp/.disk_status_debug", "[WD-sdb]\ntemp=51\n");
  EXPECT_EQ(VORNDiskTemperatureGet("/dev/sda"), 45);
}

TEST_F(Temperature, SecureEraseLeavesTheDiskAlone) {
  PassThroughDisk& disk = Add("sda");
  root.Write("/tmp/diskerasingpid", "/dev/sda=" + std::to_string(getpid()) + "\n");
  EXPECT_EQ(VORNDiskTemperatureGet("/dev/sda"), -1);
  EXPECT_TRUE(disk.TakeRequests().empty());
  EXPECT_EQ(VORNDiskTemperatureGet(nullptr), -1);
}

TEST_F(Temperature, ScsiDisksAnswerTheTemperaturePage) {
  struct Case {
    uint8_t pageCode;
    uint8_t reading;
    int want;
  };
  const Case cases[] = {{0x0D, 38, 38}, {0x0D, 0, 0}, {0x10, 0, -1}, {0x0D, 210, 0}};
  PassThroughDisk& disk = Add("sda");
  Settings("usbportcfg=\"0x30000\"\ninternalportcfg=\"0xf\"\nvornbios=\"kvmx64\"\n");
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.pageCode) + "/" + std::to_string(c.reading));
    disk.Answer("log_0d", {c.pageCode, 0, 0, 0x0C, 0, 0, 0, 0, 0, c.reading});
    EXPECT_EQ(VORNDiskTemperatureGet("/dev/sda"), c.want);
  }
  EXPECT_TRUE(Contains(root.SyslogLines(), "Invaild SMART log page: 10"));
  disk.Settings("reject_scsi=4d\n");
  EXPECT_EQ(VORNDiskTemperatureGet("/dev/sda"), -1);
  EXPECT_TRUE(Contains(root.SyslogLines(), "sas_command_interface get temp failed."));
}

TEST_F(Temperature, SctSupportFromTheIdentifyDump) {
  struct Case {
    const char* what;
    const char* settings;
    std::string dump;
    const char* rules;
    int want;
    bool toolRuns;
  };
  const char* sctOff = "<disk_control><disk model=\"ALL\">SCT_OFF</disk></disk_control>";
  const char* other = "<disk_control><disk model=\"ALL\">NCQ_OFF</disk></disk_control>";
  const Case cases[] = {
      {"supported", "support_sct_cmd=\"yes\"\n", IdentifyDump(0x003F), other, 1, true},
      {"not supported", "support_sct_cmd=\"yes\"\n", IdentifyDump(0x003E), other, 0, true},
      {"no header", "support_sct_cmd=\"yes\"\n", IdentifyDump(0x003F, false), other, 0, true},
      {"setting absent", "", IdentifyDump(0x003F), other, 0, false},
      {"setting no", "support_sct_cmd=\"no\"\n", IdentifyDump(0x003F), other, 0, false},
      {"sas machine", "support_sct_cmd=\"yes\"\nsupportsas=\"yes\"\n", IdentifyDump(0x003F), other,
       0, false},
      {"blocked by a rule", "support_sct_cmd=\"yes\"\n", IdentifyDump(0x003F), sctOff, 0, false},
  };
  Add("sda");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Settings(std::string("usbportcfg=\"0x30000\"\ninternalportcfg=\"0xf\"\n") + c.settings);
    root.Write("/var/lib/diskaction/diskaction.xml", c.rules);
    root.Remove("/.emu/calls");
    root.StubTool(kSgSatIdentify, {c.dump, 0, ""});
    EXPECT_EQ(VORNDiskSctCmdSupportCheck("/dev/sda"), c.want);
    EXPECT_EQ(root.StubCalls(kSgSatIdentify).size(), c.toolRuns ? 1u : 0u);
  }
  EXPECT_EQ(VORNDiskSctCmdSupportCheck(nullptr), 0);
  EXPECT_EQ(VLIBCErrGet(), VLIBC_ERR_BAD_PARAM);
}

TEST_F(Temperature, CachedValues) {
  root.Write("/run/vornstorage/disks/sda/temperature", "37\n");
  root.Write("/run/vornstorage/disks/sdb/temperature", "warm\n");
  root.Write("/run/vornstorage/disks/sda/sct_cmd_support", "1\n");
  root.Write("/run/vornstorage/disks/sdb/sct_cmd_support", "yes\n");
  EXPECT_EQ(VORNDiskTemperatureCacheGet("sda"), 37);
  EXPECT_EQ(VORNDiskTemperatureCacheGet("sdb"), -1);
  EXPECT_EQ(VORNDiskTemperatureCacheGet("sdc"), -1);
  EXPECT_EQ(VORNDiskTemperatureCacheGet(nullptr), -1);
  EXPECT_EQ(VORNDiskSctCmdSupport("/dev/sda"), 1);
  EXPECT_EQ(VORNDiskSctCmdSupport("/dev/sdb"), 0);
  EXPECT_EQ(VLIBCErrGet(), VLIBC_ERR_READ);
  EXPECT_EQ(VORNDiskSctCmdSupport("/dev/sdc"), 0);
  EXPECT_EQ(VLIBCErrGet(), VLIBC_ERR_OPEN);
}

TEST_F(Temperature, RunningState) {
  struct Case {
    const char* state;  // nullptr: no state file
    int want;
  };
  const Case cases[] = {{"running", 1}, {"running\n", 1}, {"offline", 0}, {nullptr, 0}};
  Add("sda");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state ? c.state : "(none)");
    root.Remove("/sys/block/sda/device/state");
    if (c.state) sysfs.WriteBlockFile("sda", "device/state", c.state);
    EXPECT_EQ(VORNDiskIsRunning("/dev/sda"), c.want);
  }
  EXPECT_EQ(VORNDiskIsRunning(nullptr), 0);
}

// A device-mapper disk runs when a member runs; a member whose state
// cannot be read ends the walk.
TEST_F(Temperature, DeviceMapperRunsWhenAMemberRuns) {
  struct Case {
    const char* first;  // states of the members in list order; nullptr: no file
    const char* second;
    int want;
  };
  const Case cases[] = {
      {"offline", "running", 1},
      {"running", "offline", 1},
      {"offline", "offline", 0},
      {nullptr, "running", 0},
  };
  Settings("support_multipath=\"yes\"\n");
  for (int i = 0; i < 2; ++i) {
    auto d = vxm::test::SataDisk(std::string("sd") + static_cast<char>('a' + i), "", i + 1, i);
    d.dev = "8:" + std::to_string(16 * i);
    sysfs.AddDisk(d);
  }
  sysfs.ProcDevices({{8, "sd"}, {253, "device-mapper"}});
  sysfs.AddDm("dm-0", "253:0", {"sda", "sdb"});
  vlibc::SzListPtr order;
  {
    VLIBSzList* raw = nullptr;
    ASSERT_EQ(VORNDiskPhysicalListGet("/dev/dm-0", &raw), 0);
    order.reset(raw);
  }
  ASSERT_EQ(order->count, 2);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.first ? c.first : "(none)") + "," + c.second);
    const char* states[] = {c.first, c.second};
    for (int i = 0; i < 2; ++i) {
      const std::string name = VLIBCSzListGet(order.get(), i);
      root.Remove("/sys/block/" + name + "/device/state");
      if (states[i]) sysfs.WriteBlockFile(name, "device/state", std::string(states[i]) + "\n");
    }
    EXPECT_EQ(VORNDiskIsRunning("/dev/dm-0"), c.want);
  }
}

}  // namespace
