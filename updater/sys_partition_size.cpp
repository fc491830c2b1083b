#include <fcntl.h>
#include <unistd.h>

#include <cstdint>

#include "platform/io.h"
#include "platform/sys.h"
#include "updater/partition.h"
#include "updater/updt_log.h"
#include "vlibc/conf.h"

namespace {

constexpr const char* kSrc = kSrcUpdater;
constexpr int64_t kMarginKB = 10240;
constexpr int64_t kResizableCapacityKB = 361431;
constexpr uint64_t kResizableStartBound = 1333331;
constexpr const char* kRaidDevice = "/dev/md0";

// Capacity in KiB, or -1 when it cannot be read.
int64_t RaidCapacity() {
  if (!vxm::UniqueFd(vxm::sys::open(kRaidDevice, O_RDONLY | O_CLOEXEC))) {
    UPDT_LOG(kSrc, "Failed to open [%s]", kRaidDevice);
    return -1;
  }
  int64_t bytes = vxm::sys::blockDeviceSize(kRaidDevice);
  if (bytes < 0) {
    UPDT_LOG(kSrc, "Failed to ioctl get size [BLKGETSIZE64]");
    return -1;
  }
  return bytes / 1024;
}

int64_t PartitionCapacity() {
  const int part = VLIBCIsAliVXM() == 1 ? 5 : 1;
  uint64_t start = 0;
  int id = 0;
  int64_t sectors = RCPartitionConfigs(part, "/dev/sda", &start, &id);
  if (sectors < 0) {
    UPDT_LOG(kSrc, "RCPartitionConfigs(/dev/sda%d) failed", part);
    return -1;
  }
  return UPDTCheckSysPartitionResizable(sectors) == 1 ? kResizableCapacityKB : sectors / 2;
}

}  // namespace

int UPDTCheckSysPartitionResizable(int64_t sectors) {
  const int part = VLIBCIsAliVXM() == 1 ? 7 : 3;
  uint64_t start = 0;
  int id = 0;
  if (RCPartitionConfigs(part, "/dev/sda", &start, &id) < 0) {
    UPDT_LOG(kSrc, "RCPartitionConfigs(/dev/sda%d) failed", part);
    return 0;
  }
  if (start <= kResizableStartBound) {
    UPDT_LOG(kSrc, "System Partition is not resizeable. (%llu)",
             static_cast<unsigned long long>(start));
    return 0;
  }
  return sectors == 273042 || sectors == 530082 ? 1 : 0;
}

int UPDTCheckSysPartitionSize(int64_t needKB) {
  const int64_t capacity = VLIBCSupportRaid() == 1 ? RaidCapacity() : PartitionCapacity();
  if (capacity < 0) return 0;
  // The need comes from the patch: one that overflows with the margin
  // cannot fit.
  int64_t want = 0;
  const bool overflow = __builtin_add_overflow(needKB, kMarginKB, &want);
  if (!overflow && want <= capacity) return 1;
  UPDT_LOG(kSrc, "System Partition is not sufficient. (%lld < %lld)",
           static_cast<long long>(capacity), static_cast<long long>(overflow ? INT64_MAX : want));
  return 0;
}
