#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "disk_machine.h"
#include "platform/io.h"
#include "platform/sys.h"
#include "support/disk_emu.h"

namespace {

using vxm::test::Bytes;
using vxm::test::Contains;
using vxm::test::DiskMachine;
using vxm::test::PassThroughDisk;
using vxm::test::SataDisk;

// Every answer a command of the set asks for.
const char* const kItems[] = {"identify",     "identify_packet", "smart_data", "smart_thresholds",
                              "smart_log_06", "smart_log_00",    "inquiry",    "vpd_80",
                              "log_03",       "log_02",          "log_05",     "log_0d",
                              "log_15",       "log_10",          "mode_1c",    "mode_1c_changeable",
                              "mode_0a"};

const char* Name(VORNSmartCommandInterface send) {
  return send == ata_command_interface   ? "ata"
         : send == sat_command_interface ? "sat"
         : send == sas_command_interface ? "sas"
                                         : "marvell";
}

class Smart : public DiskMachine {
 protected:
  Smart() : disk(root, "sda") {
    Bytes block(512, 0x11);
    PassThroughDisk::Seal(&block);
    for (const char* item : kItems) disk.Answer(item, block);
    disk.Answer("identify", PassThroughDisk::Identify("WD-1234", "80.00A80"));
  }

  vxm::UniqueFd Open() const {
    return vxm::UniqueFd(vxm::sys::open(disk.device().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  }

  PassThroughDisk disk;
};

TEST_F(Smart, EachInterfaceSendsTheCommandsItHas) {
  struct Case {
    VORNSmartCommandInterface send;
    int command;
    int rc;
    std::vector<std::string> sent;
  };
  const VORNSmartCommandInterface ata = ata_command_interface, sat = sat_command_interface,
                                  mv = marvell_command_interface, sas = sas_command_interface;
  const std::string satIn = "SG_IO in 512 20000 85 08 0e 00 ";
  const std::string satOne = "SG_IO in 1 20000 85 06 2c 00 ";
  const std::string satNone = "SG_IO none 0 20000 85 06 0c 00 ";
  const std::string mvHead = "SCSI_IOCTL_SEND_COMMAND 540 540 0c 00 00 00 06 00 ";
  const std::string sasIn = "SG_IO in 512 30000 ";
  const std::string sasNone = "SG_IO none 0 30000 ";
  const Case cases[] = {
      {ata, VORN_SMART_ENABLE, 0, {"HDIO_DRIVE_CMD b0 01 d8 00"}},
      {ata, VORN_SMART_READ_VALUES, 0, {"HDIO_DRIVE_CMD b0 00 d0 01"}},
      {ata, VORN_SMART_READ_THRESHOLDS, 0, {"HDIO_DRIVE_CMD b0 01 d1 01"}},
      {ata, VORN_SMART_READ_SELFTEST_LOG, 0, {"HDIO_DRIVE_CMD b0 06 d5 01"}},
      {ata, VORN_SMART_CHECK_POWER_MODE, 0, {"HDIO_DRIVE_CMD e5 00 00 00"}},
      {ata, VORN_SMART_IDLE, -1, {}},
      {ata, VORN_SMART_STANDBY_NOW, 0, {"HDIO_DRIVE_CMD e0 00 00 00"}},
      {ata, VORN_SMART_IDENTIFY, 0, {"HDIO_GET_IDENTITY", "HDIO_DRIVE_CMD ec 00 00 01"}},
      {ata, VORN_SMART_PIDENTIFY, 0, {"HDIO_GET_IDENTITY", "HDIO_DRIVE_CMD a1 00 00 01"}},
      {ata, VORN_SMART_CHECK_PASSTHROUGH, 0, {"HDIO_DRIVE_CMD -"}},
      {ata, VORN_SMART_SCSI_INQUIRY, -1, {}},
      {ata, VORN_SMART_SCSI_TEST_UNIT_READY, -1, {}},
      {ata, VORN_SMART_READ_LOG_DIRECTORY, 0, {"HDIO_DRIVE_CMD b0 00 d5 01"}},
      {ata, VORN_SMART_READ_LOG_DIRECTORY + 1, -1, {}},
      {sat, VORN_SMART_ENABLE, 0, {satNone + "d8 00 00 00 01 00 4f 00 c2 00 b0 00"}},
      {sat, VORN_SMART_READ_VALUES, 0, {satIn + "d0 00 01 00 00 00 4f 00 c2 00 b0 00"}},
      {sat, VORN_SMART_READ_THRESHOLDS, 0, {satIn + "d1 00 01 00 01 00 4f 00 c2 00 b0 00"}},
      {sat, VORN_SMART_READ_SELFTEST_LOG, 0, {satIn + "d5 00 01 00 06 00 4f 00 c2 00 b0 00"}},
      {sat, VORN_SMART_CHECK_POWER_MODE, 0, {satOne + "00 00 00 00 00 00 00 00 00 00 e5 00"}},
      {sat, VORN_SMART_IDLE, -1, {}},
      {sat, VORN_SMART_STANDBY_NOW, 0, {satNone + "00 00 00 00 00 00 00 00 00 00 e0 00"}},
      {sat, VORN_SMART_IDENTIFY, 0, {satIn + "00 00 01 00 00 00 00 00 00 00 ec 00"}},
      {sat, VORN_SMART_PIDENTIFY, 0, {satIn + "00 00 01 00 00 00 00 00 00 00 a1 00"}},
      {sat, VORN_SMART_CHECK_PASSTHROUGH, 0, {}},
      {sat, VORN_SMART_SCSI_SERIAL_PAGE, -1, {}},
      {sat, VORN_SMART_READ_LOG_DIRECTORY, 0, {satIn + "d5 00 01 00 00 00 4f 00 c2 00 b0 00"}},
      {mv, VORN_SMART_ENABLE, 0, {mvHead + "b0 01 d8 00"}},
      {mv, VORN_SMART_READ_VALUES, 0, {mvHead + "b0 00 d0 01"}},
      {mv, VORN_SMART_READ_THRESHOLDS, 0, {mvHead + "b0 01 d1 01"}},
      {mv, VORN_SMART_READ_SELFTEST_LOG, 0, {mvHead + "b0 06 d5 01"}},
      {mv, VORN_SMART_CHECK_POWER_MODE, 0, {mvHead + "e5 00 00 00"}},
      {mv, VORN_SMART_IDLE, 0, {mvHead + "e3 00 00 24"}},  // timer from buffer byte 0
      {mv, VORN_SMART_STANDBY_NOW, 0, {mvHead + "e0 00 00 00"}},
      {mv, VORN_SMART_IDENTIFY, 0, {mvHead + "ec 00 00 01"}},
      {mv, VORN_SMART_PIDENTIFY, 0, {mvHead + "a1 00 00 01"}},
      {mv, VORN_SMART_CHECK_PASSTHROUGH, 0, {"SCSI_IOCTL_SEND_COMMAND -"}},
      {mv, VORN_SMART_READ_LOG_DIRECTORY, -1, {}},
      {mv, VORN_SMART_SCSI_INQUIRY, -1, {}},
      {sas, VORN_SMART_READ_VALUES, -1, {}},
      {sas, VORN_SMART_IDENTIFY, -1, {}},
      {sas, VORN_SMART_SCSI_INQUIRY, 0, {"SG_IO in 36 30000 12 00 00 00 24 00 00 00 00 00"}},
      {sas, VORN_SMART_SCSI_SERIAL_PAGE, 0, {"SG_IO in 252 30000 12 01 80 00 fc 00 00 00 00 00"}},
      {sas, VORN_SMART_SCSI_LOG_READ_ERRORS, 0, {sasIn + "4d 00 43 00 00 00 00 00 40 00"}},
      {sas, VORN_SMART_SCSI_LOG_WRITE_ERRORS, 0, {sasIn + "4d 00 42 00 00 00 00 00 38 00"}},
      {sas, VORN_SMART_SCSI_LOG_VERIFY_ERRORS, 0, {sasIn + "4d 00 45 00 00 00 00 00 40 00"}},
      {sas, VORN_SMART_SCSI_LOG_TEMPERATURE, 0, {sasIn + "4d 00 4d 00 00 00 00 00 10 00"}},
      {sas, VORN_SMART_SCSI_LOG_BACKGROUND_SCAN, 0, {sasIn + "4d 00 55 00 00 00 00 00 14 00"}},
      {sas, VORN_SMART_SCSI_LOG_SELFTEST, 0, {sasIn + "4d 00 50 00 00 00 00 01 94 00"}},
      {sas, VORN_SMART_SCSI_MODE_SELECT, 0, {"SG_IO out 24 30000 15 11 00 00 18 00 00 00 00 00"}},
      {sas, VORN_SMART_SCSI_MODE_SENSE_IEC, 0, {sasIn + "1a 00 1c 00 40 00 00 00 00 00"}},
      {sas,
       VORN_SMART_SCSI_MODE_SENSE_IEC_CHANGEABLE,
       0,
       {sasIn + "1a 00 5c 00 40 00 00 00 00 00"}},
      {sas, VORN_SMART_SCSI_MODE_SENSE_CONTROL, 0, {sasIn + "1a 00 0a 00 40 00 00 00 00 00"}},
      {sas, VORN_SMART_SCSI_REQUEST_SENSE, 0, {sasIn + "03 00 00 00 12 00 00 00 00 00"}},
      // The start bit is bit 0 of the buffer's first byte, 0x24.
      {sas, VORN_SMART_SCSI_START_STOP, 0, {sasNone + "1b 01 00 00 00 00 00 00 00 00"}},
      {sas, VORN_SMART_SCSI_SYNC_CACHE, 0, {sasNone + "35 00 00 00 00 00 00 00 00 00"}},
      {sas, VORN_SMART_SCSI_TEST_UNIT_READY, 0, {sasNone + "00 00 00 00 00 00 00 00 00 00"}},
      {sas, VORN_SMART_READ_LOG_DIRECTORY, -1, {}},
  };
  vxm::UniqueFd fd = Open();
  ASSERT_TRUE(fd);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(Name(c.send)) + " command " + std::to_string(c.command));
    char buf[512] = {0x24};
    EXPECT_EQ(c.send(fd.get(), c.command, buf), c.rc);
    EXPECT_EQ(disk.TakeRequests(), c.sent);
  }
  char buf[512] = {};
  EXPECT_EQ(sas_command_interface(fd.get(), VORN_SMART_SCSI_START_STOP, nullptr), 0);
  EXPECT_EQ(disk.TakeRequests(),
            std::vector<std::string>{"SG_IO none 0 30000 1b 01 00 00 00 00 00 00 00 00"});
  buf[0] = 1;
  EXPECT_EQ(sas_command_interface(fd.get(), VORN_SMART_SCSI_START_STOP, buf), 0);
  EXPECT_EQ(disk.TakeRequests(),
            std::vector<std::string>{"SG_IO none 0 30000 1b 01 00 00 01 00 00 00 00 00"});
  EXPECT_TRUE(Contains(root.SyslogLines(), "unknown command:11"));
  EXPECT_TRUE(Contains(root.SyslogLines(), "sas_command_interface unknown command:26"));
}

TEST_F(Smart, AnswersComeBackWhereEachInterfaceFindsThem) {
  const Bytes values = PassThroughDisk::SmartData({{194, {0x2D}}});
  disk.Answer("smart_data", values);
  disk.Settings("power_mode=0x80\n");
  vxm::UniqueFd fd = Open();
  for (VORNSmartCommandInterface send :
       {ata_command_interface, sat_command_interface, marvell_command_interface}) {
    SCOPED_TRACE(send == ata_command_interface   ? "ata"
                 : send == sat_command_interface ? "sat"
                                                 : "mv");
    char buf[512] = {};
    ASSERT_EQ(send(fd.get(), VORN_SMART_READ_VALUES, buf), 0);
    EXPECT_EQ(std::memcmp(buf, values.data(), 512), 0);
    char mode = 0;
    ASSERT_EQ(send(fd.get(), VORN_SMART_CHECK_POWER_MODE, &mode), 0);
    EXPECT_EQ(static_cast<unsigned char>(mode), 0x80);
  }
  char page[512] = {};
  disk.Answer("log_0d", {0x0D, 0x00, 0x00, 0x0C, 0, 0, 0, 0, 0, 41});
  ASSERT_EQ(sas_command_interface(fd.get(), VORN_SMART_SCSI_LOG_TEMPERATURE, page), 0);
  EXPECT_EQ(page[9], 41);
}

TEST_F(Smart, PacketDevicesTurnTheIdentifyCommandsRound) {
  Bytes id = PassThroughDisk::Identify("CD", "1.0");
  id[1] = 0x85;  // word 0 bit 15: a packet device
  PassThroughDisk::Seal(&id);
  disk.Answer("identify", id);
  vxm::UniqueFd fd = Open();
  char buf[512];
  EXPECT_EQ(ata_command_interface(fd.get(), VORN_SMART_IDENTIFY, buf), 0);
  EXPECT_EQ(ata_command_interface(fd.get(), VORN_SMART_PIDENTIFY, buf), 0);
  EXPECT_EQ(disk.TakeRequests(),
            (std::vector<std::string>{"HDIO_GET_IDENTITY", "HDIO_DRIVE_CMD a1 00 00 01",
                                      "HDIO_GET_IDENTITY", "HDIO_DRIVE_CMD ec 00 00 01"}));
}

// The ioctl returns 0 for these; only the status and sense tell.
TEST_F(Smart, CommandsTheDiskRefusesFail) {
  struct Case {
    const char* settings;
    const char* removed;
    VORNSmartCommandInterface send;
    int command;
  };
  const Case cases[] = {
      {"reject_ata=b0:d0\n", "", ata_command_interface, VORN_SMART_READ_VALUES},
      {"reject_ata=b0:d0\n", "", sat_command_interface, VORN_SMART_READ_VALUES},
      {"reject_ata=b0:d0\n", "", marvell_command_interface, VORN_SMART_READ_VALUES},
      {"reject_ata=e5\n", "", sat_command_interface, VORN_SMART_CHECK_POWER_MODE},
      {"reject_scsi=85\n", "", sat_command_interface, VORN_SMART_IDENTIFY},
      {"", "smart_thresholds", sat_command_interface, VORN_SMART_READ_THRESHOLDS},
      {"reject_scsi=4d\n", "", sas_command_interface, VORN_SMART_SCSI_LOG_TEMPERATURE},
      {"", "vpd_80", sas_command_interface, VORN_SMART_SCSI_SERIAL_PAGE},
  };
  vxm::UniqueFd fd = Open();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.settings) + c.removed);
    disk.Settings(c.settings);
    if (*c.removed) disk.Remove(c.removed);
    char buf[512] = {};
    EXPECT_EQ(c.send(fd.get(), c.command, buf), -1);
    if (*c.removed) {
      Bytes block(512, 0x11);
      PassThroughDisk::Seal(&block);
      disk.Answer(c.removed, block);
    }
  }
  EXPECT_EQ(VLIBCErrGet(), VLIBC_ERR_ATA_CMD);  // left by the ATA case, nothing clears it
  EXPECT_TRUE(Contains(root.SyslogLines(), "sat command 1 refused"));
}

TEST_F(Smart, TestUnitReadyAnswersWithTheStatus) {
  struct Case {
    const char* settings;
    char status;
  };
  const Case cases[] = {{"", 0}, {"not_ready=1\n", 2}};  // 2: check condition
  vxm::UniqueFd fd = Open();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.settings);
    disk.Settings(c.settings);
    char status = 0x7f;
    EXPECT_EQ(sas_command_interface(fd.get(), VORN_SMART_SCSI_TEST_UNIT_READY, &status), 0);
    EXPECT_EQ(status, c.status);
  }
  root.Write("/dev/sdb", "");
  vxm::UniqueFd plain(vxm::sys::open("/dev/sdb", O_RDONLY | O_CLOEXEC));
  char status = 0;
  EXPECT_EQ(sas_command_interface(plain.get(), VORN_SMART_SCSI_TEST_UNIT_READY, &status), -1);
}

TEST_F(Smart, AFileWithoutPassThroughAnswersNothing) {
  root.Write("/dev/sdb", "");
  vxm::UniqueFd fd(vxm::sys::open("/dev/sdb", O_RDONLY | O_CLOEXEC));
  char buf[512];
  EXPECT_EQ(ata_command_interface(fd.get(), VORN_SMART_CHECK_PASSTHROUGH, buf), -1);
  EXPECT_EQ(marvell_command_interface(fd.get(), VORN_SMART_CHECK_PASSTHROUGH, buf), -1);
  EXPECT_EQ(sat_command_interface(fd.get(), VORN_SMART_READ_VALUES, buf), -1);
  EXPECT_TRUE(Contains(root.SyslogLines(), "sat ioctl HDIO_DRIVE_CMD error"));
}

TEST_F(Smart, InterfaceByPortAndHostDriver) {
  struct Case {
    const char* name;
    const char* driver;
    bool virtualPlatform;
    VORNSmartCommandInterface want;
  };
  const Case cases[] = {
      {"sdq", "mvSata", false, sat_command_interface},  // USB even on a Marvell SoC host
      {"sda", "mvSata", false, marvell_command_interface},
      {"sdb", "mv14xx", false, sat_command_interface},
      {"sdc", "ahci", false, ata_command_interface},
      {"sdd", "mvSata", true, sas_command_interface},
      {"hda", "ahci", false, ata_command_interface},  // no container
  };
  int host = 0;
  for (const auto& c : cases) {
    auto d = SataDisk(c.name, "", host + 1, host);
    ++host;
    d.procName = c.driver;
    if (c.name[0] == 's') sysfs.AddDisk(d);
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.driver);
    Settings(std::string("usbportcfg=\"0x30000\"\ninternalportcfg=\"0xf\"\n") +
             (c.virtualPlatform ? "vornbios=\"kvmx64\"\n" : ""));
    EXPECT_EQ(VORNSmartCommandInterfaceGet((std::string("/dev/") + c.name).c_str()), c.want);
  }
  EXPECT_TRUE(Contains(root.SyslogLines(), "Failed to get container of /dev/hda"));
}

TEST_F(Smart, FirmwareAndSerialFromIdentify) {
  struct Case {
    const char* what;
    Bytes identify;
    int rc;
    const char* firmware;
    const char* serial;
  };
  Bytes badSum = PassThroughDisk::Identify("WD-1", "1.0");
  badSum[511] ^= 1;
  // Many disks carry no signature; their checksum byte means nothing.
  Bytes unsigned_ = PassThroughDisk::Identify("WD-1", "1.0");
  unsigned_[510] = 0;
  const Case cases[] = {
      {"blanks", PassThroughDisk::Identify("  WD AB12  ", "80.00A80"), 0, "80.00A80", "WD_AB12"},
      {"full width", PassThroughDisk::Identify("ABCDEFGHIJKLMNOPQRST", "12345678"), 0, "12345678",
       "ABCDEFGHIJKLMNOPQRST"},
      {"bad checksum", badSum, -1, "", ""},
      {"no signature", unsigned_, 0, "1.0", "WD-1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    disk.Answer("identify", c.identify);
    char firm[9] = "", serial[21] = "";
    EXPECT_EQ(SmartFirmAndSerialRead("/dev/sda", firm, sizeof firm, serial, sizeof serial), c.rc);
    if (c.rc == 0) {
      EXPECT_STREQ(firm, c.firmware);
      EXPECT_STREQ(serial, c.serial);
    }
  }
  EXPECT_TRUE(Contains(root.SyslogLines(), "Read identify failed"));
  EXPECT_TRUE(Contains(root.SyslogLines(), "DoSmartFirmAndSerialRead("));
}

TEST_F(Smart, IdentifyFallsBackToThePacketCommand) {
  disk.Answer("identify_packet", PassThroughDisk::Identify("PKT1", "2.0"));
  disk.Settings("reject_ata=ec\n");
  char firm[32], serial[32];
  EXPECT_EQ(SmartFirmAndSerialRead("/dev/sda", firm, sizeof firm, serial, sizeof serial), 0);
  EXPECT_STREQ(serial, "PKT1");
  disk.Settings("reject_ata=ec,a1\n");
  EXPECT_EQ(SmartFirmAndSerialRead("/dev/sda", firm, sizeof firm, serial, sizeof serial), -1);
  EXPECT_TRUE(Contains(root.SyslogLines(), "AtaSmartFirmAndSerialRead fail"));
}

TEST_F(Smart, SmallBuffersGetTheTextsCut) {
  struct Case {
    int cbFirm, cbSerial, rc;
    const char* firmware;
    const char* serial;
  };
  const Case cases[] = {
      {7, 20, -1, "", ""},
      {8, 19, -1, "", ""},
      {8, 20, 0, "1234567", "ABCDEFGHIJKLMNOPQRS"},
      {9, 21, 0, "12345678", "ABCDEFGHIJKLMNOPQRST"},
  };
  disk.Answer("identify", PassThroughDisk::Identify("ABCDEFGHIJKLMNOPQRST", "12345678"));
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.cbFirm) + "/" + std::to_string(c.cbSerial));
    char firm[32] = "", serial[32] = "";
    EXPECT_EQ(SmartFirmAndSerialRead("/dev/sda", firm, c.cbFirm, serial, c.cbSerial), c.rc);
    EXPECT_STREQ(firm, c.firmware);
    EXPECT_STREQ(serial, c.serial);
  }
  char serial[32];
  EXPECT_EQ(SmartFirmAndSerialRead(nullptr, serial, 32, serial, 32), -1);
  EXPECT_EQ(SmartFirmAndSerialRead("/dev/sdz", serial, 32, serial, 32), -1);
  EXPECT_TRUE(Contains(root.SyslogLines(), "bad parameter"));
  EXPECT_TRUE(Contains(root.SyslogLines(), "open device /dev/sdz fail"));
}

TEST_F(Smart, SasSerialFromTheSerialPage) {
  Settings("usbportcfg=\"0x30000\"\ninternalportcfg=\"0xf\"\nvornbios=\"kvmx64\"\n");
  const std::string serial = "ZA1B2C3D ";
  Bytes page = {0x00, 0x80, 0x00, static_cast<uint8_t>(serial.size())};
  page.resize(4 + serial.size());
  std::memcpy(&page[4], serial.data(), serial.size());
  disk.Answer("vpd_80", page);
  Bytes inquiry(36, ' ');
  std::memcpy(&inquiry[32], "XS05", 4);
  disk.Answer("inquiry", inquiry);
  char firm[32], sn[32];
  ASSERT_EQ(SmartFirmAndSerialRead("/dev/sda", firm, sizeof firm, sn, sizeof sn), 0);
  EXPECT_STREQ(firm, "XS05");
  EXPECT_STREQ(sn, "ZA1B2C3D");
  disk.Settings("reject_scsi=12\n");
  EXPECT_EQ(SmartFirmAndSerialRead("/dev/sda", firm, sizeof firm, sn, sizeof sn), -1);
  EXPECT_TRUE(Contains(root.SyslogLines(), "ScsiSmartFirmAndSerialRead fail"));
}

TEST_F(Smart, MaskedSerialOfTheMakersOwnDisk) {
  Settings("usbportcfg=\"0x30000\"\ninternalportcfg=\"0xf\"\n");
  sysfs.AddDisk(SataDisk("sda"));
  root.Write("/run/vornstorage/disks/sda/mask_serial", "1\n");
  root.Write("/run/vornstorage/disks/sda/vendor", "Vornimax\n");
  disk.Answer("identify", PassThroughDisk::Identify("ABC0123", "1.0"));
  char sn[32];
  ASSERT_EQ(SmartSerialRead("/dev/sda", sn, sizeof sn), 0);
  EXPECT_STREQ(sn, "ABC1123");
  char firm[32];
  ASSERT_EQ(SmartFirmAndSerialRead("/dev/sda", firm, sizeof firm, sn, sizeof sn), 0);
  EXPECT_STREQ(sn, "ABC0123");  // as read
  root.Write("/run/vornstorage/disks/sda/mask_serial", "0\n");
  ASSERT_EQ(SmartSerialRead("/dev/sda", sn, sizeof sn), 0);
  EXPECT_STREQ(sn, "ABC0123");
}

// The reader raises its effective ids and puts them back, also when it
// fails before touching the device.
TEST_F(Smart, PrivilegesComeBackOnEveryPath) {
  if (getuid() != 0) GTEST_SKIP() << "needs a root real user id";
  struct Case {
    uid_t euid;
    gid_t egid;
    const char* device;
    int rc;
  };
  const Case cases[] = {
      {65534, 65534, "/dev/sda", 0},
      {65534, 65534, "/dev/missing", -1},
      {0, 65534, "/dev/sda", 0},
      {0, 65534, "/dev/missing", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.euid) + "/" + std::to_string(c.egid) + " " + c.device);
    ASSERT_EQ(setresgid(static_cast<gid_t>(-1), c.egid, static_cast<gid_t>(-1)), 0);
    ASSERT_EQ(setresuid(static_cast<uid_t>(-1), c.euid, static_cast<uid_t>(-1)), 0);
    char firm[32], sn[32];
    const int rc = SmartFirmAndSerialRead(c.device, firm, sizeof firm, sn, sizeof sn);
    const uid_t euid = geteuid();
    const gid_t egid = getegid();
    ASSERT_EQ(setresuid(static_cast<uid_t>(-1), 0, static_cast<uid_t>(-1)), 0);
    ASSERT_EQ(setresgid(static_cast<gid_t>(-1), 0, static_cast<gid_t>(-1)), 0);
    EXPECT_EQ(rc, c.rc);
    EXPECT_EQ(euid, c.euid);
    EXPECT_EQ(egid, c.egid);
  }
  // (Lines logged while the user is not root do not reach the test root's
  // log, whose folder only root may enter.)
  const auto lines = root.SyslogLines();
  EXPECT_TRUE(Contains(lines, "WARNING: setresgid(-1, 0, -1)"));
  EXPECT_TRUE(Contains(lines, "WARNING: setresuid(-1, 0, -1)"));
}

TEST_F(Smart, AttributeRawValues) {
  struct Case {
    uint8_t id;
    Bytes raw;
    long long want;
    const char* text;
  };
  const Case cases[] = {
      {194, {0x2D, 0x00, 0x0F, 0x00, 0x28, 0x00}, 45, "45"},
      {190, {0x1E, 0x00, 0x0F, 0x00, 0x28, 0x00}, 30, "30"},
      {9, {0x10, 0x27, 0, 0, 0, 0}, 10000, "10000"},
      {5, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 281474976710655LL, "281474976710655"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    unsigned char entry[12] = {c.id, 0, 0, 100, 100};
    std::memcpy(entry + 5, c.raw.data(), 6);
    char text[21];
    EXPECT_EQ(VORNSmartAttribRawValueParse(text, entry), c.want);
    EXPECT_STREQ(text, c.text);
  }
  EXPECT_EQ(VORNSmartAttribRawValueParse(nullptr, nullptr), -1);
  EXPECT_TRUE(Contains(root.SyslogLines(), "Invalid input !"));
}

TEST_F(Smart, TemperatureAttributes) {
  Bytes only190 = PassThroughDisk::SmartData({{9, {1}}, {190, {0x21, 0, 0x10, 0, 0x30}}});
  const char* data = reinterpret_cast<const char*>(only190.data());
  EXPECT_EQ(VORNSmartTemperature194Get(data), -1);
  EXPECT_EQ(VORNSmartTemperature190Get(data), 0x21);
  Bytes both = PassThroughDisk::SmartData({{190, {30}}, {194, {40}}});
  EXPECT_EQ(VORNSmartTemperature194Get(reinterpret_cast<const char*>(both.data())), 40);
}

TEST_F(Smart, SmartDataWithThresholds) {
  Settings("usbportcfg=\"0x30000\"\ninternalportcfg=\"0xf\"\n");
  sysfs.AddDisk(SataDisk("sda"));
  char values[512], thresholds[512];
  EXPECT_EQ(SmartDataRead("/dev/sda", values, thresholds), 0);
  Bytes bad(512, 0x11);
  bad[7] = 0x12;
  disk.Answer("smart_thresholds", bad);
  EXPECT_EQ(SmartDataRead("/dev/sda", values, nullptr), 0);
  EXPECT_EQ(SmartDataRead("/dev/sda", values, thresholds), -1);
  EXPECT_TRUE(Contains(root.SyslogLines(), "read threshhold /dev/sda fail"));
  // A SAS disk has no SMART data to give.
  Settings("usbportcfg=\"0x30000\"\ninternalportcfg=\"0xf\"\nvornbios=\"kvmx64\"\n");
  EXPECT_EQ(SmartDataRead("/dev/sda", values, nullptr), -1);
  EXPECT_TRUE(Contains(root.SyslogLines(), "read value /dev/sda fail"));
  EXPECT_EQ(SmartDataRead(nullptr, values, nullptr), -1);
}

}  // namespace
