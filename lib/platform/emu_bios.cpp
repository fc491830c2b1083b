// The BIOS device /dev/vornbios when it is a regular file under a test root:
// /.emu/vornbios holds what it answers, /.emu/vornbios.log records every
// request with the bytes it was sent (docs/emulation.md).
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/bios.h"
#include "platform/emu.h"
#include "platform/emu_state.h"

namespace vxm::emu {
namespace {

constexpr const char* kState = "/.emu/vornbios";
constexpr const char* kRecord = "/.emu/vornbios.log";

int AnswerClock(const StateFile& state, void* arg) {
  unsigned hour = 0, minute = 0, second = 0;
  if (std::sscanf(state.Get("clock").c_str(), "%u:%u:%u", &hour, &minute, &second) != 3 ||
      hour > 23 || minute > 59 || second > 59)
    return errno = EIO, -1;
  auto* b = static_cast<unsigned char*>(arg);
  std::memset(b, 0, bios::kClockRecordSize);
  b[0] = static_cast<unsigned char>(second);
  b[1] = static_cast<unsigned char>(minute);
  b[2] = static_cast<unsigned char>(hour);
  return 0;
}

// The expansion-unit support value: ebox=N, 0 when absent.
int AnswerEBoxSupport(const StateFile& state, void* arg) {
  const auto value = static_cast<uint32_t>(state.Num("ebox", 0));
  std::memcpy(arg, &value, sizeof value);
  return 0;
}

// Records the device takes without answering.
int Take(const StateFile&, void*) { return 0; }

struct Request {
  unsigned long number;
  size_t size;  // bytes of the argument record
  int (*answer)(const StateFile& state, void* arg);
};

// One row per request the device knows.
constexpr Request kRequests[] = {
    {bios::kGetClock, bios::kClockRecordSize, AnswerClock},
    {bios::kSetAutoPowerOn, sizeof(bios::ScheduleRecord), Take},
    {bios::kExternalControl, sizeof(bios::ControlRecord), Take},
    {bios::kEBoxSupport, bios::kEBoxSupportRecordSize, AnswerEBoxSupport},
};

std::string RequestName(unsigned long request) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08lX", request);
  return buf;
}

bool Listed(const StateFile& state, const std::string& key, unsigned long request) {
  for (uint64_t n : state.List(key))
    if (n == request) return true;
  return false;
}

}  // namespace

bool IsBiosDevice(const std::string& dev) { return dev == bios::kDevice; }

int BiosIoctl(int, const std::string&, unsigned long request, void* arg) {
  const Request* r = nullptr;
  for (const auto& row : kRequests)
    if (row.number == request) r = &row;
  if (!r) return errno = ENOTTY, -1;
  if (!arg) return errno = EFAULT, -1;
  const std::string name = RequestName(request);
  if (AppendRecord(kRecord, name + " " + HexBytes(arg, r->size)) != 0) return errno = EIO, -1;
  StateFile state(kState);
  if (Listed(state, "fail", request)) return errno = EIO, -1;
  if (r->answer(state, arg) != 0) return -1;
  // The device's own result, when the state gives one.
  return static_cast<int>(state.Num("result." + name, 0));
}

}  // namespace vxm::emu
