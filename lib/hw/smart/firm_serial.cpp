// Firmware revision and serial number of a disk, from ATA IDENTIFY DEVICE
// or the SCSI INQUIRY pages, read with root rights.
#include <fcntl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "hw/smart/privileged.h"
#include "hw/smart/smart_internal.h"
#include "platform/io.h"
#include "platform/sys.h"
#include "vlibc/str.h"

namespace {

constexpr const char* kSrc = "smartctl/smartctl_firm_and_serial_read";
constexpr const char* kFunc = "DoSmartFirmAndSerialRead";

// Smaller buffers are refused; these get the texts cut, with their terminators.
constexpr int kMinFirm = 8;
constexpr int kMinSerial = 20;

int ScsiSmartFirmAndSerialRead(int fd, char* firm, char* serial, int cbSerial) {
  unsigned char buf[512] = {};
  char* data = reinterpret_cast<char*>(buf);
  if (sas_command_interface(fd, VORN_SMART_SCSI_SERIAL_PAGE, data) != 0) {
    VXM_LOG_SRC(LOG_ERR, kSrc, "sas_command_interface get temp failed.");
    return -1;
  }
  // The page holds at most what the 252-byte transfer brought.
  const int length = std::min<int>(buf[3], 252 - 4);
  std::snprintf(serial, static_cast<size_t>(cbSerial), "%.*s", length, data + 4);
  std::memset(buf, 0, sizeof buf);
  if (sas_command_interface(fd, VORN_SMART_SCSI_INQUIRY, data) != 0) {
    VXM_LOG_SRC(LOG_ERR, kSrc, "sas_command_interface get temp failed.");
    return -1;
  }
  std::snprintf(firm, 5, "%.4s", data + 32);
  return 0;
}

int AtaSmartFirmAndSerialRead(int fd, VORNSmartCommandInterface send, char* firm, int cbFirm,
                              char* serial, int cbSerial) {
  unsigned char id[512] = {};
  char* data = reinterpret_cast<char*>(id);
  if (send(fd, VORN_SMART_IDENTIFY, data) != 0 && send(fd, VORN_SMART_PIDENTIFY, data) != 0)
    return -1;
  // Byte 511 is a checksum only behind the signature; many disks have neither.
  if (id[510] == 0xA5 && VORNSmartChecksum(id) != 0) {
    vxm::log::Syslog(LOG_ERR, "Read identify failed\n");
    return -1;
  }
  char text[41];
  VLIBCStrSwapPairs(text, data + 20, 20);
  std::snprintf(serial, static_cast<size_t>(cbSerial), "%s", text);
  VLIBCStrSwapPairs(text, data + 46, 8);
  std::snprintf(firm, static_cast<size_t>(cbFirm), "%s", text);
  return 0;
}

}  // namespace

int DoSmartFirmAndSerialRead(const char* szDevPath, char* szFirm, int cbFirm, char* szSerial,
                             int cbSerial, int keepSerial) {
  vxm::hw::PrivilegedSection root(kSrc);
  if (!szDevPath || !szFirm || !szSerial || cbFirm < kMinFirm || cbSerial < kMinSerial) {
    SMART_FUNC_LOG(kFunc, "bad parameter");
    return -1;
  }
  vxm::UniqueFd fd(vxm::sys::open(szDevPath, O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!fd) {
    SMART_FUNC_LOG(kFunc, "open device %s fail", szDevPath);
    return -1;
  }
  const VORNSmartCommandInterface send = VORNSmartCommandInterfaceGet(szDevPath);
  if (send == sas_command_interface) {
    if (ScsiSmartFirmAndSerialRead(fd.get(), szFirm, szSerial, cbSerial) != 0) {
      SMART_FUNC_LOG(kFunc, "ScsiSmartFirmAndSerialRead fail");
      return -1;
    }
  } else if (AtaSmartFirmAndSerialRead(fd.get(), send, szFirm, cbFirm, szSerial, cbSerial) != 0) {
    SMART_FUNC_LOG(kFunc, "AtaSmartFirmAndSerialRead fail");
    return -1;
  }
  VLIBCStrTrim(szSerial, nullptr, nullptr);
  for (char* p = szSerial; *p; ++p)
    if (*p == ' ') *p = '_';
  if (!keepSerial && std::strlen(szSerial) > 3 && szSerial[3] == '0' &&
      VORNDiskIsMaskSerial(szDevPath) == 1 && VORNDiskIsSSD(szDevPath) == 0 &&
      VORNDiskIsVornimax(szDevPath) == 1)
    szSerial[3] = '1';
  return 0;
}

int SmartFirmAndSerialRead(const char* szDevPath, char* szFirm, int cbFirm, char* szSerial,
                           int cbSerial) {
  return DoSmartFirmAndSerialRead(szDevPath, szFirm, cbFirm, szSerial, cbSerial, 1);
}

int SmartSerialRead(const char* szDevPath, char* szSerial, int cbSerial) {
  char firm[32];
  return DoSmartFirmAndSerialRead(szDevPath, firm, sizeof firm, szSerial, cbSerial, 0);
}
