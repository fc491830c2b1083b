#include <fcntl.h>
#include <syslog.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string_view>

#include "hw/hw.h"
#include "platform/clock.h"
#include "platform/io.h"
#include "platform/log.h"
#include "platform/sys.h"
#include "vlibc/conf.h"
#include "vlibc/file.h"
#include "vlibc/proc.h"

namespace {

constexpr const char* kSrc = "external/external_hw_external_control";
constexpr const char* kSerialLine = "/dev/ttyS1";
constexpr const char* kDebugFlag = "/tmp/hwexternalctl_dbg";

struct SerialCommand {
  int first, last;  // control codes
  std::string_view bytes;
  std::chrono::milliseconds pause;
};

constexpr std::chrono::milliseconds kNoPause{0};

constexpr SerialCommand kSerialCommands[] = {
    {0x4002, 0x4002, "4", kNoPause},
    {0x4003, 0x4003, "5", kNoPause},
    {0x0800, 0x08FF, "8", kNoPause},
    {0x0900, 0x09FF, ";", kNoPause},
    {0x1000, 0x10FF, "8", kNoPause},
    {0x1100, 0x11FF, ";", kNoPause},
    {0x5100, 0x5100, "B", kNoPause},
    {0x5101, 0x5101, "@", kNoPause},
    {0x5102, 0x5102, "A", kNoPause},
    {0x5200, 0x5200, "8", kNoPause},
    {0x5201, 0x5201, ":", kNoPause},
    {0x5202, 0x5202, ";", kNoPause},
    {0x5203, 0x5203, "7", kNoPause},
    {0x5204, 0x5204, "9", kNoPause},
    {0x5205, 0x5205, "LA1", kNoPause},
    {0x5206, 0x5206, "LA2", kNoPause},
    {0x5207, 0x5207, "LA3", kNoPause},
    {0x5301, 0x5301, "3", std::chrono::milliseconds(1200)},
    {0x5302, 0x5302, "2", std::chrono::milliseconds(600)},
    {0x5400, 0x5400, "1", kNoPause},
    {0x5500, 0x5500, "q", kNoPause},
    {0x5600, 0x5600, "p", kNoPause},
    {0x5700, 0x5700, "s", kNoPause},
    {0x5701, 0x5701, "r", kNoPause},
    {0x5800, 0x5800, "u", kNoPause},
    {0x5801, 0x5801, "t", kNoPause},
};

// A code the table does not know sends one zero byte.
constexpr SerialCommand kUnknownCommand{0, 0, std::string_view("\0", 1), kNoPause};

const SerialCommand& CommandFor(int code) {
  for (const auto& c : kSerialCommands)
    if (code >= c.first && code <= c.last) return c;
  return kUnknownCommand;
}

bool ValidType(int type) { return (type >= 1 && type <= 8) || (type >= 101 && type <= 104); }

int SendSerial(int code) {
  const SerialCommand& command = CommandFor(code);
  vxm::clock::Sleep(command.pause);
  vxm::UniqueFd fd(vxm::sys::open(kSerialLine, O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (!fd) {
    const int e = errno;
    vxm::log::Syslog(LOG_ERR, "open uart2 error, error=(%d)%s", e, std::strerror(e));
    return -1;
  }
  if (VLIBCSerialPortSetup(fd.get()) != 0) return -1;
  if (VLIBCProcWrite(fd.get(), command.bytes.data(), command.bytes.size()) >= 1) return 0;
  const int e = errno;
  vxm::log::Syslog(LOG_ERR, "write to uart2 error, error=(%d)%s", e, std::strerror(e));
  return -1;
}

int SendBios(int code, int value, const char* data) {
  vxm::bios::ControlRecord record{};
  record.code = code;
  record.value = value;
  if (data) {
    // Data is bytes, NULs included; the last byte of the record stays 0.
    const size_t most = std::min<size_t>(static_cast<size_t>(value), sizeof record.data - 1);
    std::memcpy(record.data, data, most);
  }
  vxm::UniqueFd fd(vxm::sys::open(vxm::bios::kDevice, O_RDWR | O_CLOEXEC));
  if (!fd) return -1;
  return vxm::sys::ioctl(fd.get(), vxm::bios::kExternalControl, &record);
}

}  // namespace

int VORNExternalHWExternalControl(int code, int value, const char* data, int type) {
  if (VLIBCFileIsFile(kDebugFlag)) VXM_LOG_AT(kSrc, "CheckControlType, type=%d", type);
  if (!ValidType(type)) {
    VXM_LOG_AT(kSrc, "CheckControlType failed, type=%d", type);
    return -1;
  }
  if (value != 0 && !data) return -1;
  if (value < 0) return 0;
  if (VLIBCSupportUart2() == 1) return SendSerial(code);
  return SendBios(code, value, data);
}
