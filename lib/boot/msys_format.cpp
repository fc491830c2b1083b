// Re-partitioning of the MSys flash: the device formatted whole, then cut
// into its partitions by unit counts.
#include <fcntl.h>
#include <syslog.h>

#include <cerrno>
#include <cstdint>

#include "boot/flash_internal.h"
#include "boot/msys.h"
#include "platform/io.h"
#include "platform/log.h"
#include "platform/sys.h"

using vxm::log::Syslog;

uint32_t UPDTMSysUnits(uint64_t bytes) {
  return static_cast<uint32_t>(vxm::boot::BlocksFor(bytes, vxm::msys::kUnitSize));
}

int UPDTMSysFormat(const uint32_t* units, int count) {
  if (!units || count != kUPDTMSysPartitions) {
    Syslog(LOG_ERR, "%s(%d): parameter error", __func__, __LINE__);
    return -1;
  }
  vxm::UniqueFd fd(vxm::sys::open(vxm::msys::kControlDevice, O_RDWR | O_CLOEXEC));
  if (!fd) {
    Syslog(LOG_ERR, "%s(%d): failed to open /dev/mtd0, errno = %d", __func__, __LINE__, errno);
    return -1;
  }
  // The unit count is the argument itself.
  void* all = reinterpret_cast<void*>(static_cast<uintptr_t>(vxm::msys::kUnits));
  if (vxm::sys::ioctl(fd.get(), vxm::msys::kFormat, all) != 0) {
    Syslog(LOG_ERR, "%s(%d): failed to format, errno = %d", __func__, __LINE__, errno);
    return -1;
  }
  uint32_t sizes[kUPDTMSysPartitions];
  for (int i = 0; i < kUPDTMSysPartitions; ++i) sizes[i] = units[i];
  if (vxm::sys::ioctl(fd.get(), vxm::msys::kPartition, sizes) != 0) {
    Syslog(LOG_ERR, "%s(%d): failed to partition, errno = %d", __func__, __LINE__, errno);
    return -1;
  }
  return 0;
}
