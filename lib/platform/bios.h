// Requests of the platform's BIOS device and their records. The numbers are
// the ARM kernel's encodings and are used as they are on every build host.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vxm::bios {

inline constexpr const char* kDevice = "/dev/vornbios";

// The real-time clock: bytes 0, 1 and 2 are seconds, minutes and hours.
inline constexpr unsigned long kGetClock = 0xC0074B05;
inline constexpr size_t kClockRecordSize = 7;

// The power controller's power-on schedule.
inline constexpr unsigned long kSetAutoPowerOn = 0xC1344B13;
inline constexpr int kScheduleEntries = 100;

struct ScheduleEntry {
  uint8_t minute;   // 0-59
  uint8_t hour;     // 0-23
  uint8_t weekday;  // bit i: weekday i, 0 to 6
};
static_assert(sizeof(ScheduleEntry) == 3);

struct ScheduleRecord {
  int32_t count;
  int32_t enabled;
  ScheduleEntry entries[kScheduleEntries];
};
static_assert(sizeof(ScheduleRecord) == 308);

// A control code for the power controller, with a value and data.
inline constexpr unsigned long kExternalControl = 0xC0884B01;
inline constexpr size_t kControlDataSize = 128;

struct ControlRecord {
  int32_t code;
  int32_t value;
  char data[kControlDataSize];  // the last byte stays 0
};
static_assert(sizeof(ControlRecord) == 136);

// Whether the platform drives expansion units: reads a 32-bit value.
inline constexpr unsigned long kEBoxSupport = 0x80044B29;
inline constexpr size_t kEBoxSupportRecordSize = 4;

}  // namespace vxm::bios
