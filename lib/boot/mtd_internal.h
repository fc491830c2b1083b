// Shared steps of the MTD operations.
#pragma once

#include <sys/ioctl.h>
// after sys/ioctl.h, which it needs
#include <mtd/mtd-user.h>

#include "platform/unique_fd.h"

namespace vxm::boot {

// Opens the device read-write and reads its information, logging a failure
// under the operation's name; the descriptor is -1 on failure.
UniqueFd OpenForWholeDevice(const char* path, const char* operation, mtd_info_user* info);

}  // namespace vxm::boot
