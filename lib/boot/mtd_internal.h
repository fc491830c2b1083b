// Shared steps of the MTD operations.
#pragma once

#include <sys/ioctl.h>
// after sys/ioctl.h, which it needs
#include <mtd/mtd-user.h>

#include "platform/io.h"

namespace vxm::boot {

// Opens the device, logging a failure under the operation's name.
UniqueFd OpenDevice(const char* path, int flags, const char* operation);
// Opens the device read-write and reads its information, logging a failure
// under the operation's name; the descriptor is -1 on failure.
UniqueFd OpenForWholeDevice(const char* path, const char* operation, mtd_info_user* info);
// An erase-record request (MEMERASE, MEMLOCK, MEMUNLOCK) over the whole
// device; a failed request is logged with failure (path, errno). 0 or -1.
int WholeDeviceRequest(const char* path, unsigned long request, const char* operation,
                       const char* failure);

}  // namespace vxm::boot
