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

uint32_t UPDTMSysUnits(uint64_t bytes) {
  return static_cast<uint32_t>(vxm::boot::BlocksFor(bytes, vxm::msys::kUnitSize));
}

int UPDTMSysFormat(const uint32_t* units, int count) {
  if (!units || count != kUPDTMSysPartitions) {
    VXM_LOG_FUNC(LOG_ERR, "parameter error");
    return -1;
  }
  vxm::UniqueFd fd(vxm::sys::open(vxm::msys::kControlDevice, O_RDWR | O_CLOEXEC));
  if (!fd) {
    VXM_LOG_FUNC(LOG_ERR, "failed to open /dev/mtd0, errno = %d", errno);
    return -1;
  }
  // The unit count is the argument itself.
  void* all = reinterpret_cast<void*>(static_cast<uintptr_t>(vxm::msys::kUnits));
  if (vxm::sys::ioctl(fd.get(), vxm::msys::kFormat, all) != 0) {
    VXM_LOG_FUNC(LOG_ERR, "failed to format, errno = %d", errno);
    return -1;
  }
  uint32_t sizes[kUPDTMSysPartitions];
  for (int i = 0; i < kUPDTMSysPartitions; ++i) sizes[i] = units[i];
  if (vxm::sys::ioctl(fd.get(), vxm::msys::kPartition, sizes) != 0) {
    VXM_LOG_FUNC(LOG_ERR, "failed to partition, errno = %d", errno);
    return -1;
  }
  return 0;
}
