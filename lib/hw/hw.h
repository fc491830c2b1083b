// Storage hardware interface.
#pragma once

// The block device of the system partition ("/dev/md0", "/dev/sda1" or
// "/dev/sda5"); 0, or -1 when the buffer is missing or too small.
int VORNDiskSysDevicePathGet(char* szDevPath, int length);

// ---- Power-on schedule and external hardware control ----

#include "platform/bios.h"

// The power-on schedule: entry count, enabled flag (0 or 1), up to 100
// entries {minute, hour, weekday mask}.
typedef vxm::bios::ScheduleRecord VORNAutoPowerOnInfo;
typedef vxm::bios::ScheduleEntry VORNAutoPowerOnEntry;

// Sends a schedule given in local time to the BIOS device in UTC, then
// tells the power controller whether scheduled power-on is on; 0 or -1.
int VORNExternalAutoPowerOnHWSet(const VORNAutoPowerOnInfo* schedule);
// Sends a control code to the power controller: on its serial line where
// the platform has one, else to the BIOS device. data, when given, is read
// up to its first NUL byte and at most value bytes. 0 on success, -1, or
// the BIOS request's own result.
int VORNExternalHWExternalControl(int code, int value, const char* data, int type);
