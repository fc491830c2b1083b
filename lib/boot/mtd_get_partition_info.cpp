// Reading the FIS directory: its records up to the erased one that ends it.
#include <fcntl.h>
#include <syslog.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "boot/mtd.h"
#include "platform/io.h"
#include "platform/log.h"
#include "platform/sys.h"
#include "vlibc/proc.h"

int VORNMTDGetPartitionInfo(const char* path, void* buffer, int size, int* length) {
  if (!path || !length || (buffer && size <= 0) || (!buffer && size != 0)) {
    VXM_LOG_FUNC(LOG_ERR, "parameter error");
    return -1;
  }
  vxm::UniqueFd fd(vxm::sys::open(path, O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) {
    VXM_LOG_FUNC(LOG_ERR, "fail to open mtd device, errno = %d", errno);
    return -1;
  }
  auto* out = static_cast<unsigned char*>(buffer);
  int count = 0;
  long long total = 0;  // in 64 bits: a directory of garbage must not wrap it
  for (;;) {
    unsigned char rec[VORN_FIS_RECORD_SIZE] = {};
    ssize_t n = VLIBCProcRead(fd.get(), rec, sizeof rec);
    if (n != static_cast<ssize_t>(sizeof rec)) {
      VXM_LOG_FUNC(LOG_ERR, "failed to read from %s(errno = %d)", path, n < 0 ? errno : 0);
      return -1;
    }
    if (rec[0] == 0xFF) break;
    ++count;
    total += VORN_FIS_RECORD_SIZE;
    if (total > INT_MAX) {
      VXM_LOG_FUNC(LOG_ERR, "not enough memory");
      return -1;
    }
    if (!out) continue;
    if (total > size) {
      VXM_LOG_FUNC(LOG_ERR, "not enough memory");
      return -1;
    }
    std::memcpy(out + total - VORN_FIS_RECORD_SIZE, rec, sizeof rec);
  }
  *length = static_cast<int>(total);
  return count;
}
