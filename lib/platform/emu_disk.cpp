// Disk pass-through behind /dev/<name> when the device is a regular file
// under a test root and /.emu/disks/<name>/ describes the disk: the ATA
// and SCSI answers it gives, what it refuses, and a log of every request
// as the bytes that reached it (docs/emulation.md).
#include <fcntl.h>
#include <linux/hdreg.h>
#include <scsi/scsi_ioctl.h>
#include <scsi/sg.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/emu.h"
#include "platform/emu_state.h"
#include "platform/io.h"
#include "platform/root.h"

namespace vxm::emu {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint8_t kGood = 0x00;
constexpr uint8_t kCheckCondition = 0x02;
constexpr uint8_t kDriverSense = 0x08;

std::string DiskDir(const std::string& dev) {
  return std::string(kEmuDir) + "/disks/" + dev.substr(dev.rfind('/') + 1);
}

bool ReadHostFile(const std::string& platformPath, std::string* out) {
  UniqueFd fd(::open(HostPath(platformPath).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  return fd && ReadAll(fd.get(), out);
}

// Pairs of hex digits; blanks and line ends between them, '#' to the end
// of a line is a comment.
bool ParseHex(const std::string& text, Bytes* out) {
  out->clear();
  int high = -1;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '#') {
      while (i < text.size() && text[i] != '\n') ++i;
      continue;
    }
    int v;
    if (c >= '0' && c <= '9')
      v = c - '0';
    else if (c >= 'a' && c <= 'f')
      v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      v = c - 'A' + 10;
    else if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      if (high >= 0) return false;
      continue;
    } else {
      return false;
    }
    if (high < 0) {
      high = v;
    } else {
      out->push_back(static_cast<uint8_t>(high << 4 | v));
      high = -1;
    }
  }
  return high < 0;
}

class Disk {
 public:
  explicit Disk(const std::string& dev) : dir_(DiskDir(dev)) {
    std::string text;
    if (!ReadHostFile(dir_ + "/settings", &text)) return;
    // Every line counts, in order: a later line of a key wins.
    const KeyValues settings(text);
    for (const auto& [key, value] : settings.lines()) {
      if (key == "reject_ata") rejectAta_ = "," + value + ",";
      if (key == "reject_scsi") rejectScsi_ = "," + value + ",";
      if (key == "power_mode")
        powerMode_ = static_cast<uint8_t>(std::strtoul(value.c_str(), nullptr, 0));
      if (key == "not_ready") notReady_ = value == "1";
    }
  }

  // An answer of the description: <item>.bin as it stands, else <item>.hex.
  bool Item(const std::string& item, Bytes* out) const {
    std::string text;
    if (ReadHostFile(dir_ + "/" + item + ".bin", &text)) {
      out->assign(text.begin(), text.end());
      return true;
    }
    return ReadHostFile(dir_ + "/" + item + ".hex", &text) && ParseHex(text, out);
  }

  void Log(const std::string& line) const {
    UniqueFd fd(::open(HostPath(dir_ + "/requests").c_str(),
                       O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644));
    const std::string l = line + "\n";
    if (fd) io::WriteAll(fd.get(), l.data(), l.size());
  }

  bool RejectsAta(uint8_t cmd, uint8_t feature) const {
    char a[8], b[8];
    std::snprintf(a, sizeof a, ",%02x,", cmd);
    std::snprintf(b, sizeof b, ",%02x:%02x,", cmd, feature);
    return rejectAta_.find(a) != std::string::npos || rejectAta_.find(b) != std::string::npos;
  }
  bool RejectsScsi(uint8_t op) const {
    char a[8];
    std::snprintf(a, sizeof a, ",%02x,", op);
    return rejectScsi_.find(a) != std::string::npos;
  }
  uint8_t powerMode() const { return powerMode_; }
  bool notReady() const { return notReady_; }

 private:
  std::string dir_;
  std::string rejectAta_, rejectScsi_;
  uint8_t powerMode_ = 0xFF;
  bool notReady_ = false;
};

std::string HexBytes(const uint8_t* p, size_t n) {
  std::string s;
  char b[4];
  for (size_t i = 0; i < n; ++i) {
    std::snprintf(b, sizeof b, i ? " %02x" : "%02x", p[i]);
    s += b;
  }
  return s;
}

// One ATA command and the disk's answer.
struct AtaRequest {
  uint8_t command = 0, feature = 0, count = 0, lbaLow = 0, lbaMid = 0, lbaHigh = 0;
  bool smartSignature = true;  // LBA mid/high checked only where the sender sets them
};
struct AtaAnswer {
  bool ok = false;
  Bytes data;
  uint8_t count = 0;
};

AtaAnswer RunAta(const Disk& disk, const AtaRequest& r) {
  AtaAnswer a;
  if (disk.RejectsAta(r.command, r.feature)) return a;
  char item[32];
  switch (r.command) {
    case 0xEC:
      a.ok = disk.Item("identify", &a.data);
      return a;
    case 0xA1:
      a.ok = disk.Item("identify_packet", &a.data);
      return a;
    case 0xE5:
      a.ok = true;
      a.count = disk.powerMode();
      return a;
    case 0xE0:
    case 0xE3:
      a.ok = true;
      return a;
    case 0xB0:
      // A disk ignores SMART commands without the signature in LBA mid/high.
      if (r.smartSignature && (r.lbaMid != 0x4F || r.lbaHigh != 0xC2)) return a;
      switch (r.feature) {
        case 0xD8:
        case 0xD9:
          a.ok = true;
          return a;
        case 0xD0:
          a.ok = disk.Item("smart_data", &a.data);
          return a;
        case 0xD1:
          a.ok = disk.Item("smart_thresholds", &a.data);
          return a;
        case 0xD5:
          std::snprintf(item, sizeof item, "smart_log_%02x", r.lbaLow);
          a.ok = disk.Item(item, &a.data);
          return a;
        default:
          return a;
      }
    default:
      return a;
  }
}

int HdioDriveCmd(const Disk& disk, uint8_t* args) {
  if (!args) {
    disk.Log("HDIO_DRIVE_CMD -");
    return errno = EINVAL, -1;
  }
  disk.Log("HDIO_DRIVE_CMD " + HexBytes(args, 4));
  AtaRequest r;
  r.command = args[0];
  r.feature = args[2];
  r.smartSignature = false;  // the kernel sets it for SMART commands
  if (r.command == 0xB0) {
    r.lbaLow = args[1];
    r.count = args[3];
  } else {
    r.count = args[1];
  }
  AtaAnswer a = RunAta(disk, r);
  const size_t room = static_cast<size_t>(args[3]) * 512;
  if (a.ok && !a.data.empty()) std::memcpy(args + 4, a.data.data(), std::min(room, a.data.size()));
  args[0] = a.ok ? 0x50 : 0x51;
  args[1] = a.ok ? 0x00 : 0x04;
  args[2] = a.count;
  if (!a.ok) return errno = EIO, -1;
  return 0;
}

int HdioGetIdentity(const Disk& disk, uint8_t* out) {
  disk.Log("HDIO_GET_IDENTITY");
  Bytes id;
  if (!disk.Item("identify", &id)) return errno = ENOMSG, -1;
  std::memset(out, 0, 512);
  if (!id.empty()) std::memcpy(out, id.data(), std::min<size_t>(512, id.size()));
  return 0;
}

// A SCSI answer: data, status, sense.
struct ScsiAnswer {
  uint8_t status = kGood;
  Bytes data;
  Bytes sense;
};

Bytes FixedSense(uint8_t key, uint8_t asc, uint8_t ascq) {
  Bytes s(18, 0);
  s[0] = 0x70;
  s[2] = key;
  s[7] = 10;
  s[12] = asc;
  s[13] = ascq;
  return s;
}

ScsiAnswer Check(uint8_t key, uint8_t asc, uint8_t ascq) {
  ScsiAnswer a;
  a.status = kCheckCondition;
  a.sense = FixedSense(key, asc, ascq);
  return a;
}

// ATA PASS-THROUGH(16): the ATA answer, and the return descriptor when
// the sender asked for it or the command failed.
ScsiAnswer AtaPassThrough(const Disk& disk, const uint8_t* cdb) {
  AtaRequest r;
  r.feature = cdb[4];
  r.count = cdb[6];
  r.lbaLow = cdb[8];
  r.lbaMid = cdb[10];
  r.lbaHigh = cdb[12];
  r.command = cdb[14];
  const bool checkCondition = cdb[2] & 0x20;
  const int protocol = (cdb[1] >> 1) & 0x0F;
  AtaAnswer a = RunAta(disk, r);
  ScsiAnswer s;
  if (a.ok && protocol == 4) s.data = a.data;  // PIO data-in
  if (!a.ok || checkCondition) {
    s.status = kCheckCondition;
    s.sense.assign(8 + 14, 0);
    s.sense[0] = 0x72;
    s.sense[1] = a.ok ? 0x01 : 0x0B;  // recovered error / aborted command
    s.sense[3] = a.ok ? 0x1D : 0x00;  // ATA pass-through information available
    s.sense[7] = 14;
    uint8_t* d = &s.sense[8];
    d[0] = 0x09;
    d[1] = 0x0C;
    d[3] = a.ok ? 0x00 : 0x04;
    d[5] = a.count;
    d[7] = r.lbaLow;
    d[9] = r.lbaMid;
    d[11] = r.lbaHigh;
    d[13] = a.ok ? 0x50 : 0x51;
  }
  return s;
}

ScsiAnswer RunScsi(const Disk& disk, const uint8_t* cdb, size_t len) {
  const uint8_t op = cdb[0];
  if (op == 0x85 && len == 16) {
    if (disk.RejectsScsi(op)) return Check(0x05, 0x20, 0x00);
    return AtaPassThrough(disk, cdb);
  }
  if (disk.RejectsScsi(op)) return Check(0x05, 0x20, 0x00);
  ScsiAnswer a;
  char item[40];
  size_t alloc = 0;
  switch (op) {
    case 0x00:  // TEST UNIT READY
      if (disk.notReady()) return Check(0x02, 0x04, 0x00);
      return a;
    case 0x12:  // INQUIRY
      if (cdb[1] & 1)
        std::snprintf(item, sizeof item, "vpd_%02x", cdb[2]);
      else
        std::snprintf(item, sizeof item, "inquiry");
      alloc = static_cast<size_t>(cdb[3]) << 8 | cdb[4];
      break;
    case 0x4D:  // LOG SENSE
      std::snprintf(item, sizeof item, "log_%02x", cdb[2] & 0x3F);
      alloc = static_cast<size_t>(cdb[7]) << 8 | cdb[8];
      break;
    case 0x1A:  // MODE SENSE(6)
      std::snprintf(item, sizeof item, (cdb[2] >> 6) == 1 ? "mode_%02x_changeable" : "mode_%02x",
                    cdb[2] & 0x3F);
      alloc = cdb[4];
      break;
    case 0x03:  // REQUEST SENSE
      if (!disk.Item("sense", &a.data)) a.data = FixedSense(0, 0, 0);
      a.data.resize(std::min<size_t>(a.data.size(), cdb[4]));
      return a;
    case 0x15:  // MODE SELECT(6)
    case 0x1B:  // START STOP UNIT
    case 0x35:  // SYNCHRONIZE CACHE(10)
      return a;
    default:
      return Check(0x05, 0x20, 0x00);  // invalid command operation code
  }
  if (!disk.Item(item, &a.data)) return Check(0x05, 0x24, 0x00);  // invalid field in CDB
  if (a.data.size() > alloc) a.data.resize(alloc);
  return a;
}

const char* Direction(int dir) {
  switch (dir) {
    case SG_DXFER_NONE:
      return "none";
    case SG_DXFER_TO_DEV:
      return "out";
    case SG_DXFER_FROM_DEV:
      return "in";
    default:
      return "other";
  }
}

int SgIo(const Disk& disk, sg_io_hdr_t* h) {
  if (!h) return errno = EFAULT, -1;
  if (h->interface_id != 'S') return errno = ENOSYS, -1;
  if (!h->cmdp || h->cmd_len < 6 || h->cmd_len > 16) return errno = EINVAL, -1;
  disk.Log("SG_IO " + std::string(Direction(h->dxfer_direction)) + " " +
           std::to_string(h->dxfer_len) + " " + std::to_string(h->timeout) + " " +
           HexBytes(h->cmdp, h->cmd_len));
  ScsiAnswer a = RunScsi(disk, h->cmdp, h->cmd_len);
  size_t moved = 0;
  if (h->dxfer_direction == SG_DXFER_FROM_DEV && h->dxferp) {
    moved = std::min<size_t>(h->dxfer_len, a.data.size());
    if (moved) std::memcpy(h->dxferp, a.data.data(), moved);
  }
  if (h->dxfer_direction == SG_DXFER_TO_DEV) moved = h->dxfer_len;
  h->resid = static_cast<int>(h->dxfer_len - moved);
  h->status = a.status;
  h->masked_status = static_cast<unsigned char>(a.status >> 1);
  h->host_status = 0;
  h->msg_status = 0;
  h->driver_status = a.sense.empty() ? 0 : kDriverSense;
  h->sb_len_wr = 0;
  if (!a.sense.empty() && h->sbp && h->mx_sb_len > 0) {
    const size_t n = std::min<size_t>(h->mx_sb_len, a.sense.size());
    std::memcpy(h->sbp, a.sense.data(), n);
    h->sb_len_wr = static_cast<unsigned char>(n);
  }
  h->info = a.status == kGood ? SG_INFO_OK : SG_INFO_CHECK;
  h->duration = 1;
  return 0;
}

// The Marvell pass-through block: input length, output length, then the
// command area; data-in answers land from byte 6 of the area on, the
// returned sector count in its own field (byte 9).
constexpr size_t kMvArea = 540;
struct MvBlock {
  uint32_t inLength;
  uint32_t outLength;
  uint8_t area[kMvArea];
};
static_assert(sizeof(MvBlock) == 548);

int MarvellCommand(const Disk& disk, MvBlock* b) {
  if (!b) {
    disk.Log("SCSI_IOCTL_SEND_COMMAND -");
    return errno = EINVAL, -1;
  }
  disk.Log("SCSI_IOCTL_SEND_COMMAND " + std::to_string(b->inLength) + " " +
           std::to_string(b->outLength) + " " + HexBytes(b->area, 10));
  if (b->inLength > kMvArea || b->outLength > kMvArea) return errno = EINVAL, -1;
  if (b->area[0] != 0x0C || b->area[4] != 0x06) {
    const Bytes s = FixedSense(0x05, 0x20, 0x00);
    std::memcpy(b->area, s.data(), s.size());
    return kDriverSense << 24 | kCheckCondition;
  }
  AtaRequest r;
  r.command = b->area[6];
  r.lbaLow = b->area[7];
  r.feature = b->area[8];
  r.count = b->area[9];
  r.smartSignature = false;  // the driver adds it
  AtaAnswer a = RunAta(disk, r);
  if (!a.ok) {
    const Bytes s = FixedSense(0x0B, 0x00, 0x00);
    std::memcpy(b->area, s.data(), s.size());
    return kDriverSense << 24 | kCheckCondition;
  }
  if (!a.data.empty())
    std::memcpy(b->area + 6, a.data.data(), std::min<size_t>(kMvArea - 6, a.data.size()));
  else
    b->area[9] = a.count;
  return 0;
}

}  // namespace

bool IsPassThroughDisk(const std::string& platformDevice) {
  if (platformDevice.compare(0, 5, "/dev/") != 0) return false;
  struct stat st;
  return ::stat(HostPath(DiskDir(platformDevice)).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsPassThroughRequest(unsigned long request) {
  return request == HDIO_DRIVE_CMD || request == HDIO_GET_IDENTITY || request == SG_IO ||
         request == SCSI_IOCTL_SEND_COMMAND;
}

int DiskIoctl(const std::string& platformDevice, unsigned long request, void* arg) {
  if (!IsPassThroughDisk(platformDevice)) return errno = ENOTTY, -1;
  Disk disk(platformDevice);
  switch (request) {
    case HDIO_DRIVE_CMD:
      return HdioDriveCmd(disk, static_cast<uint8_t*>(arg));
    case HDIO_GET_IDENTITY:
      if (!arg) return errno = EFAULT, -1;
      return HdioGetIdentity(disk, static_cast<uint8_t*>(arg));
    case SG_IO:
      return SgIo(disk, static_cast<sg_io_hdr_t*>(arg));
    case SCSI_IOCTL_SEND_COMMAND:
      return MarvellCommand(disk, static_cast<MvBlock*>(arg));
    default:
      return errno = ENOTTY, -1;
  }
}

}  // namespace vxm::emu
