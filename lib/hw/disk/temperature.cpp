// Disk temperature without disturbing the disk, and whether the disk may
// be asked through SCT.
#include <fcntl.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "core/command.h"
#include "hw/disk/disk_internal.h"
#include "platform/io.h"
#include "platform/root.h"
#include "platform/sys.h"
#include "vlibc/conf.h"
#include "vlibc/errstate.h"
#include "vlibc/file.h"

namespace {

constexpr const char* kSrcTemp = "disk/disk_temperature_get";
constexpr const char* kSrcSct = "disk/disk_sct_temperature_get";
constexpr const char* kSrcSupport = "disk/disk_sct_cmd_support";
constexpr const char* kSrcRunning = "disk/disk_is_running";
constexpr const char* kSgRaw = "/usr/vorn/bin/sg_raw";
constexpr const char* kSgSatIdentify = "/usr/vorn/bin/sg_sat_identify";
constexpr const char* kCacheDir = "/run/vornstorage/disks/";
// A bit number, not a mask: VORNDiskSctCmdIsBlocked shifts the action mask right by it, so the bit
// tested is 0x4000.
constexpr int kActionSctOff = 14;

// The first line of a small file, as fgets reads it; false when the file
// does not open or holds no line.
bool FirstLine(const std::string& path, std::string* line) {
  vxm::UniqueFile f(vxm::sys::fopen(path.c_str(), "re"));
  char buf[64];
  if (!f || !std::fgets(buf, sizeof buf, f.get())) return false;
  *line = buf;
  return true;
}

// The reading of the SCSI temperature log page, or -1.
int ScsiTemperature(const char* path) {
  vxm::UniqueFd fd(vxm::sys::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!fd) {
    VXM_LOG_SRC(LOG_ERR, kSrcTemp, "open %s failed.", path);
    return -1;
  }
  unsigned char page[512] = {};
  if (sas_command_interface(fd.get(), VORN_SMART_SCSI_LOG_TEMPERATURE,
                            reinterpret_cast<char*>(page)) != 0) {
    VXM_LOG_SRC(LOG_ERR, kSrcTemp, "sas_command_interface get temp failed.");
    return -1;
  }
  const int reading = page[9];
  // A zero can be a real reading or a buffer that was never filled. The page was zeroed
  // beforehand, so an unfilled one has page code 0 and gives -1, while a first byte of 0x4D masks
  // to 0x0D and lets the zero stand.
  if (reading == 0 && (page[0] & 0x3F) != 0x0D) {
    VXM_LOG_SRC(LOG_ERR, kSrcTemp, "Invaild SMART log page: %x", page[0] & 0x3F);
    return -1;
  }
  return reading;
}

int AtaTemperature(const char* path) {
  char values[512];
  if (SmartDataRead(path, values, nullptr) != 0) {
    VXM_LOG_SRC(LOG_ERR, kSrcTemp, "read value %s fail", path);
    return -1;
  }
  const int reading = VORNSmartTemperature194Get(values);
  // Attribute 190 is consulted only when 194 gives a negative answer; both are looked up in the
  // one block read above.
  return reading < 0 ? VORNSmartTemperature190Get(values) : reading;
}

}  // namespace

int VORNDiskTemperatureGet(const char* szDevPath) {
  if (!szDevPath) return -1;
  // A sleeping disk would wake up, an erasing one would be disturbed.
  if (VORNDiskIsRunning(szDevPath) == 0 || VORNDiskIsSecureErasing(szDevPath) == 1) return -1;
  int reading = 0;
  // Only an answer of 1 lets the value filled in here stand. Otherwise SCT is tried first, and its
  // -1, whether for no support, a failed tool or an implausible value, leads on to the SCSI log
  // page or the SMART attributes.
  if (VORNDiskStatusDebugTempGet(szDevPath, &reading) != 1) {
    reading = VORNDiskSctTemperatureGet(szDevPath);
    if (reading == -1) {
      reading = VORNDiskScsiProtocolGet(szDevPath) == VORN_PROTOCOL_SCSI
                    ? ScsiTemperature(szDevPath)
                    : AtaTemperature(szDevPath);
    }
  }
  // Applies to every source above, the debug value included: 250 becomes 0, while 200 and the
  // failure value -1 pass unchanged.
  return reading > 200 ? 0 : reading;
}

// Reads the stored value without touching the disk. szName goes into the path as it stands, so it
// must be a bare name: "sda" reads /run/vornstorage/disks/sda/temperature. The limit of
// VORNDiskTemperatureGet is not applied here.
int VORNDiskTemperatureCacheGet(const char* szName) {
  if (!szName) {
    VXM_LOG_SRC(LOG_ERR, kSrcTemp, "Device Path shouldn't be NULL");
    return -1;
  }
  std::string line;
  int value;
  const std::string file = std::string(kCacheDir) + szName + "/temperature";
  if (!FirstLine(file, &line) || std::sscanf(line.c_str(), "%d", &value) != 1) return -1;
  return value;
}

int VORNDiskSctTemperatureGet(const char* szDevPath) {
  if (!szDevPath) {
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, kSrcSct);
    return -1;
  }
  if (VORNDiskSctCmdSupport(szDevPath) == 0) return -1;
  vlibc::CommandReader sg({kSgRaw, "-r", "512", vxm::ChildArg(szDevPath),
                           "85",   "08", "0e",  "00",
                           "00",   "00", "01",  "00",
                           "e0",   "00", "00",  "00",
                           "00",   "00", "2f",  "00"});
  if (!sg.started()) {
    VLIBCErrSet(VLIBC_ERR_OPEN, kSrcSct);
    return -1;
  }
  int temperature = -1;
  bool found = false;
  std::string line;
  while (sg.ReadLine(&line)) {
    // The rest is read too, so the tool does not die writing to a closed pipe.
    if (found) continue;
    unsigned offset, value;
    // Each dump row starts with its offset in hex. With rows of sixteen bytes the first offset
    // above 184 is c0, that is 192; the scan below skips the offset and eight bytes, and so takes
    // byte 200.
    if (std::sscanf(line.c_str(), "%x", &offset) != 1 || offset <= 184) continue;
    found = true;
    if (std::sscanf(line.c_str(), "%*x%*x%*x%*x%*x%*x%*x%*x%*x%x", &value) == 1)
      temperature = static_cast<int>(value);
  }
  // A byte of 0x80 reads as 128 and is turned into -1, which makes VORNDiskTemperatureGet try its
  // other sources.
  if (temperature > 100) temperature = -1;
  if (!sg.Finish().ok()) return -1;
  return temperature;
}

// Gives the answer stored in the cache directory and does not query the disk;
// VORNDiskSctCmdSupportCheck is the one that does. Any failure counts as no support, with an error
// code set.
int VORNDiskSctCmdSupport(const char* szDevPath) {
  if (!szDevPath) {
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, kSrcSupport);
    return 0;
  }
  const std::string file =
      std::string(kCacheDir) + vxm::hw::DevScanName(szDevPath) + "/sct_cmd_support";
  vxm::UniqueFile f(vxm::sys::fopen(file.c_str(), "re"));
  if (!f) {
    VLIBCErrSet(VLIBC_ERR_OPEN, kSrcSupport);
    return 0;
  }
  int value;
  if (std::fscanf(f.get(), "%d", &value) != 1) {
    VLIBCErrSet(VLIBC_ERR_READ, kSrcSupport);
    return 0;
  }
  return value;
}

int VORNDiskSctCmdIsBlocked(const char* szDevPath) {
  if (!szDevPath) {
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, kSrcSupport);
    return 0;
  }
  unsigned int mask = 0;
  DISK_ACTION_LIST* list = nullptr;
  const int rc = VORNDiskConfigDiskActionGet(szDevPath, &mask, &list);
  // Only the mask is needed, so the list is released before rc is looked at and no return path can
  // leak it.
  VORNDiskActionListFree(&list);
  if (rc != 0) {
    VXM_LOG_SRC(LOG_ERR, kSrcSupport, "Failed to get disk configure action.");
    return 0;
  }
  return (mask >> kActionSctOff) & 1 ? 1 : 0;
}

int VORNDiskSctCmdSupportCheck(const char* szDevPath) {
  if (!szDevPath) {
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, kSrcSupport);
    return 0;
  }
  // These conditions come before the tool is started, so a disk they rule out never receives the
  // identify command.
  if (VLIBCFileCheckKeyValue(VLIBC_DEFAULTS_CONF, "support_sct_cmd", "yes", 0) == 0 ||
      VORNDiskIsSataDisk(szDevPath) != 1 || VORNDiskSctCmdIsBlocked(szDevPath) == 1)
    return 0;
  vlibc::CommandReader id({kSgSatIdentify, vxm::ChildArg(szDevPath)});
  if (!id.started()) {
    VLIBCErrSet(VLIBC_ERR_OPEN, kSrcSupport);
    return 0;
  }
  bool header = false, found = false;
  unsigned short word = 0;
  std::string line;
  while (id.ReadLine(&line)) {
    if (found) continue;
    // Rows count only after the heading, since an earlier line could also begin with characters
    // that scan as a hex number.
    if (!header) {
      header = line.find("Response for IDENTIFY DEVICE ATA") != std::string::npos;
      continue;
    }
    unsigned offset;
    // Offsets here count 16-bit words. With eight words to a row the first offset above 198 is c8,
    // that is 200; skipping the offset and six words reaches word 206, whose bit 0 tells whether
    // SCT is supported.
    if (std::sscanf(line.c_str(), "%x", &offset) != 1 || offset <= 198) continue;
    found = true;
    if (std::sscanf(line.c_str(), "%*x%*x%*x%*x%*x%*x%*x%hx%*x", &word) != 1) word = 0;
  }
  id.Finish();
  return word & 1;
}

// One running disk among the physical disks behind the path is enough for 1. Failures give 0 as
// well, so VORNDiskTemperatureGet leaves a disk alone when its state is unknown.
int VORNDiskIsRunning(const char* szDevPath) {
  if (!szDevPath) return 0;
  VLIBSzList* raw = nullptr;
  if (VORNDiskPhysicalListGet(szDevPath, &raw) != 0) {
    VXM_LOG_SRC(LOG_ERR, kSrcRunning, "Failed to get physical disk list from %s\n", szDevPath);
    return 0;
  }
  vlibc::SzListPtr disks(raw);
  for (int i = 0; i < disks->count; ++i) {
    const std::string file =
        std::string("/sys/block/") + VLIBCSzListGet(disks.get(), i) + "/device/state";
    std::string state;
    // An unreadable state ends the search, even if a later disk in the list is running.
    if (!FirstLine(file, &state)) return 0;
    // Only the prefix is compared because FirstLine keeps the newline that fgets stores.
    if (state.compare(0, 7, "running") == 0) return 1;
  }
  return 0;
}
