// The four command interfaces behind one numbered command set, and the
// choice of interface for a disk.
#include <linux/hdreg.h>
#include <scsi/scsi_ioctl.h>
#include <scsi/sg.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "hw/smart/smart_internal.h"
#include "platform/sys.h"
#include "vlibc/errstate.h"

namespace {

constexpr const char* kSrcAta = "smartctl/smartctl_ata_command_interface";
constexpr const char* kSrcSat = "smartctl/smartctl_sat_command_interface";
constexpr const char* kSrcMarvell = "smartctl/smartctl_marvell_command_interface";
constexpr const char* kSrcSas = "smartctl/smartctl_sas_command_interface";
constexpr const char* kSrcGet = "smartctl/smartctl_command_interface_get";

constexpr uint8_t kSmart = 0xB0;

// An ATA command of the numbered set: register values and whether 512
// bytes come back. `valid` false: the interface has no such command.
struct AtaCommand {
  bool valid = false;
  uint8_t command = 0, feature = 0, lbaLow = 0, count = 0;
  bool dataIn = false;
};

// The shared table of the ATA-speaking interfaces; `packetSwap` turns 7
// and 8 round for a packet device.
AtaCommand AtaCommandFor(int command, bool packetSwap = false) {
  AtaCommand c;
  c.valid = true;
  switch (command) {
    case VORN_SMART_ENABLE:
      c.command = kSmart, c.feature = 0xD8, c.lbaLow = 1;
      break;
    case VORN_SMART_READ_VALUES:
      c.command = kSmart, c.feature = 0xD0, c.count = 1, c.dataIn = true;
      break;
    case VORN_SMART_READ_THRESHOLDS:
      c.command = kSmart, c.feature = 0xD1, c.lbaLow = 1, c.count = 1, c.dataIn = true;
      break;
    case VORN_SMART_READ_SELFTEST_LOG:
      c.command = kSmart, c.feature = 0xD5, c.lbaLow = 6, c.count = 1, c.dataIn = true;
      break;
    case VORN_SMART_READ_LOG_DIRECTORY:
      c.command = kSmart, c.feature = 0xD5, c.lbaLow = 0, c.count = 1, c.dataIn = true;
      break;
    case VORN_SMART_CHECK_POWER_MODE:
      c.command = 0xE5;
      break;
    case VORN_SMART_STANDBY_NOW:
      c.command = 0xE0;
      break;
    case VORN_SMART_IDENTIFY:
      c.command = packetSwap ? 0xA1 : 0xEC, c.count = 1, c.dataIn = true;
      break;
    case VORN_SMART_PIDENTIFY:
      c.command = packetSwap ? 0xEC : 0xA1, c.count = 1, c.dataIn = true;
      break;
    default:
      c.valid = false;
  }
  return c;
}

bool IsPacketDevice(int fd) {
  uint16_t id[256];
  return vxm::sys::ioctl(fd, HDIO_GET_IDENTITY, id) == 0 && (id[0] & 0x8000);
}

// The sense key of fixed or descriptor sense data.
int SenseKey(const uint8_t* sense, int len) {
  if (len < 2) return -1;
  const int code = sense[0] & 0x7F;
  if (code == 0x72 || code == 0x73) return sense[1] & 0x0F;
  if ((code == 0x70 || code == 0x71) && len >= 3) return sense[2] & 0x0F;
  return -1;
}

// The ATA status of an ATA return descriptor in descriptor sense, or -1.
int AtaStatus(const uint8_t* sense, int len) {
  if (len < 8 || (sense[0] & 0x7F) != 0x72) return -1;
  const int end = std::min(len, 8 + sense[7]);
  for (int i = 8; i + 1 < end; i += 2 + sense[i + 1])
    if (sense[i] == 0x09 && i + 13 < end) return sense[i + 13];
  return -1;
}

}  // namespace

namespace vxm::hw {

bool ScsiCommandOk(const sg_io_hdr_t& h, const uint8_t* sense) {
  if (h.host_status != 0 || (h.driver_status & 0x07) != 0) return false;
  const int status = h.status & 0x7E;
  if (status == 0) return true;
  if (status != 0x02) return false;  // only a check condition may still carry success
  const int len = h.sb_len_wr;
  const int key = SenseKey(sense, len);
  if (key != 0x00 && key != 0x01) return false;  // no sense, recovered error
  const int ata = AtaStatus(sense, len);
  return ata < 0 || (ata & 0x21) == 0;  // ERR or DF: the disk refused
}

}  // namespace vxm::hw

int ata_command_interface(int fd, int command, char* data) {
  uint8_t buf[4 + 512] = {};
  if (command == VORN_SMART_CHECK_PASSTHROUGH) {
    if (vxm::sys::ioctl(fd, HDIO_DRIVE_CMD, nullptr) == 0 || errno == EINVAL) return 0;
    VLIBCErrSet(VLIBC_ERR_ATA_CMD, kSrcAta);
    return -1;
  }
  const bool packet =
      (command == VORN_SMART_IDENTIFY || command == VORN_SMART_PIDENTIFY) && IsPacketDevice(fd);
  const AtaCommand c = AtaCommandFor(command, packet);
  if (!c.valid || ((c.dataIn || command == VORN_SMART_CHECK_POWER_MODE) && !data)) return -1;
  buf[0] = c.command;
  // The value byte carries the SMART sector number; the kernel puts the
  // signature into LBA mid and high itself.
  buf[1] = c.command == kSmart ? c.lbaLow : 0;
  buf[2] = c.feature;
  buf[3] = c.dataIn ? 1 : 0;
  if (vxm::sys::ioctl(fd, HDIO_DRIVE_CMD, buf) != 0) {
    VLIBCErrSet(VLIBC_ERR_ATA_CMD, kSrcAta);
    return -1;
  }
  if (command == VORN_SMART_CHECK_POWER_MODE)
    data[0] = static_cast<char>(buf[2]);
  else if (c.dataIn)
    std::memcpy(data, buf + 4, 512);
  return 0;
}

int sat_command_interface(int fd, int command, char* data) {
  if (command == VORN_SMART_CHECK_PASSTHROUGH) return 0;
  const AtaCommand c = AtaCommandFor(command);
  if (!c.valid) {
    VXM_LOG_SRC(LOG_ERR, kSrcSat, "unknown command:%d ", command);
    return -1;
  }
  const bool power = command == VORN_SMART_CHECK_POWER_MODE;
  if ((c.dataIn || power) && !data) return -1;
  uint8_t cdb[16] = {};
  uint8_t sense[32] = {};
  cdb[0] = 0x85;
  cdb[1] = c.dataIn ? 0x08 : 0x06;
  cdb[2] = c.dataIn ? 0x0E : (power ? 0x2C : 0x0C);
  cdb[4] = c.feature;
  cdb[6] = c.count;
  cdb[8] = c.lbaLow;
  if (c.command == kSmart) cdb[10] = 0x4F, cdb[12] = 0xC2;
  cdb[14] = c.command;
  sg_io_hdr_t h{};
  h.interface_id = 'S';
  h.cmd_len = sizeof cdb;
  h.cmdp = cdb;
  h.mx_sb_len = sizeof sense;
  h.sbp = sense;
  h.timeout = 20000;
  if (c.dataIn || power) {
    const unsigned len = power ? 1 : 512;
    std::memset(data, 0, len);
    h.dxfer_direction = SG_DXFER_FROM_DEV;
    h.dxfer_len = len;
    h.dxferp = data;
  } else {
    h.dxfer_direction = SG_DXFER_NONE;
  }
  if (vxm::sys::ioctl(fd, SG_IO, &h) != 0) {
    VXM_LOG_SRC(LOG_ERR, kSrcSat, "sat ioctl HDIO_DRIVE_CMD error \n");
    return -1;
  }
  if (!vxm::hw::ScsiCommandOk(h, sense)) {
    VXM_LOG_SRC(LOG_ERR, kSrcSat, "sat command %d refused: status 0x%02x, sense key 0x%x", command,
                h.status, SenseKey(sense, h.sb_len_wr));
    return -1;
  }
  if (power) data[0] = h.sb_len_wr > 13 ? static_cast<char>(sense[13]) : 0;
  return 0;
}

namespace {

// The Marvell drivers' pass-through block.
struct MarvellBlock {
  uint32_t inLength;
  uint32_t outLength;
  uint8_t area[540];
};
static_assert(sizeof(MarvellBlock) == 548);

}  // namespace

int marvell_command_interface(int fd, int command, char* data) {
  if (command == VORN_SMART_CHECK_PASSTHROUGH)
    return vxm::sys::ioctl(fd, SCSI_IOCTL_SEND_COMMAND, nullptr) == 0 || errno == EINVAL ? 0 : -1;
  AtaCommand c;
  if (command == VORN_SMART_IDLE) {
    if (!data) return -1;
    c.valid = true, c.command = 0xE3, c.count = static_cast<uint8_t>(data[0]);
  } else if (command != VORN_SMART_READ_LOG_DIRECTORY) {
    c = AtaCommandFor(command);
  }
  const bool power = command == VORN_SMART_CHECK_POWER_MODE;
  if (!c.valid || ((c.dataIn || power) && !data)) return -1;
  MarvellBlock b{};
  b.inLength = sizeof b.area;
  b.outLength = sizeof b.area;
  b.area[0] = 0x0C;
  b.area[4] = 0x06;
  b.area[6] = c.command;
  b.area[7] = c.lbaLow;
  b.area[8] = c.feature;
  b.area[9] = c.count;
  if (vxm::sys::ioctl(fd, SCSI_IOCTL_SEND_COMMAND, &b) != 0) {
    VXM_LOG_SRC(LOG_ERR, kSrcMarvell, "marvell ioctl SCSI_IOCTL_SEND_COMMAND error \n");
    return -1;
  }
  if (power)
    data[0] = static_cast<char>(b.area[9]);
  else if (c.dataIn)
    std::memcpy(data, b.area + 6, 512);
  return 0;
}

int sas_command_interface(int fd, int command, char* data) {
  uint8_t cdb[10] = {};
  unsigned len = 512;
  int dir = SG_DXFER_FROM_DEV;
  auto logSense = [&](uint8_t page, unsigned alloc) {
    cdb[0] = 0x4D, cdb[2] = static_cast<uint8_t>(0x40 | page);
    cdb[7] = static_cast<uint8_t>(alloc >> 8), cdb[8] = static_cast<uint8_t>(alloc);
  };
  auto six = [&](uint8_t op, uint8_t b1, uint8_t b2, uint8_t b4) {
    cdb[0] = op, cdb[1] = b1, cdb[2] = b2, cdb[4] = b4;
  };
  switch (command) {
    case VORN_SMART_SCSI_INQUIRY:
      six(0x12, 0, 0, 0x24), len = 36;
      break;
    case VORN_SMART_SCSI_SERIAL_PAGE:
      six(0x12, 0x01, 0x80, 0xFC), len = 252;
      break;
    case VORN_SMART_SCSI_LOG_READ_ERRORS:
      logSense(0x03, 0x40);
      break;
    case VORN_SMART_SCSI_LOG_WRITE_ERRORS:
      logSense(0x02, 0x38);
      break;
    case VORN_SMART_SCSI_LOG_VERIFY_ERRORS:
      logSense(0x05, 0x40);
      break;
    case VORN_SMART_SCSI_LOG_TEMPERATURE:
      logSense(0x0D, 0x10);
      break;
    case VORN_SMART_SCSI_LOG_BACKGROUND_SCAN:
      logSense(0x15, 0x14);
      break;
    case VORN_SMART_SCSI_LOG_SELFTEST:
      logSense(0x10, 0x194);
      break;
    case VORN_SMART_SCSI_MODE_SELECT:
      six(0x15, 0x11, 0, 0x18), len = 24, dir = SG_DXFER_TO_DEV;
      break;
    case VORN_SMART_SCSI_MODE_SENSE_IEC:
      six(0x1A, 0, 0x1C, 0x40);
      break;
    case VORN_SMART_SCSI_MODE_SENSE_IEC_CHANGEABLE:
      six(0x1A, 0, 0x5C, 0x40);
      break;
    case VORN_SMART_SCSI_MODE_SENSE_CONTROL:
      six(0x1A, 0, 0x0A, 0x40);
      break;
    case VORN_SMART_SCSI_REQUEST_SENSE:
      six(0x03, 0, 0, 0x12);
      break;
    case VORN_SMART_SCSI_START_STOP:
      six(0x1B, 0x01, 0, 0), cdb[4] = data ? (data[0] & 1) : 0, dir = SG_DXFER_NONE;
      break;
    case VORN_SMART_SCSI_SYNC_CACHE:
      cdb[0] = 0x35, dir = SG_DXFER_NONE;
      break;
    case VORN_SMART_SCSI_TEST_UNIT_READY:
      dir = SG_DXFER_NONE;
      break;
    default:
      VXM_LOG_SRC(LOG_ERR, kSrcSas, "sas_command_interface unknown command:%d", command);
      return -1;
  }
  if (dir != SG_DXFER_NONE && !data) return -1;
  if (command == VORN_SMART_SCSI_TEST_UNIT_READY && !data) return -1;
  if (command == VORN_SMART_SCSI_SERIAL_PAGE) data[1] = 0;
  uint8_t sense[32] = {};
  sg_io_hdr_t h{};
  h.interface_id = 'S';
  h.cmd_len = sizeof cdb;
  h.cmdp = cdb;
  h.mx_sb_len = sizeof sense;
  h.sbp = sense;
  h.timeout = 30000;
  h.dxfer_direction = dir;
  if (dir != SG_DXFER_NONE) {
    h.dxfer_len = len;
    h.dxferp = data;
  }
  if (vxm::sys::ioctl(fd, SG_IO, &h) != 0) {
    VXM_LOG_SRC(LOG_ERR, kSrcSas, "ioctl SG_IO failed. command:%d", command);
    return -1;
  }
  // The status is the answer: a disk that is not ready has still answered.
  if (command == VORN_SMART_SCSI_TEST_UNIT_READY) {
    data[0] = static_cast<char>(h.status);
    return 0;
  }
  if (!vxm::hw::ScsiCommandOk(h, sense)) {
    VXM_LOG_SRC(LOG_ERR, kSrcSas, "command:%d refused: status 0x%02x, sense key 0x%x", command,
                h.status, SenseKey(sense, h.sb_len_wr));
    return -1;
  }
  return 0;
}

VORNSmartCommandInterface VORNSmartCommandInterfaceGet(const char* szDiskPath) {
  int container = 0;
  if (VORNDiskContainerGet(szDiskPath, &container) != 0) {
    VXM_LOG_SRC(LOG_ERR, kSrcGet,
                "Failed to get container of %s, return ata_command_interface instead",
                szDiskPath ? szDiskPath : "(null)");
    return ata_command_interface;
  }
  const int protocol = VORNDiskScsiProtocolGet(szDiskPath);
  if (container == VORN_CONTAINER_USB || protocol == VORN_PROTOCOL_SATA)
    return sat_command_interface;
  if (protocol == VORN_PROTOCOL_SCSI) return sas_command_interface;
  if (VORNDiskIsMvSocDriver(szDiskPath) == 1) return marvell_command_interface;
  if (VORNDiskIsMv1475Driver(szDiskPath) == 1) return sat_command_interface;
  return ata_command_interface;
}
