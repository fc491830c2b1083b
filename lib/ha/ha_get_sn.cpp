// The machine's serial number as the cluster sees it: the configuration's
// first, else the kernel's.
#include <fcntl.h>

#include <cstring>

#include "ha/ha_internal.h"
#include "platform/io.h"
#include "platform/sys.h"
#include "vlibc/errstate.h"

namespace {
constexpr size_t kSerialMax = 36;
}  // namespace

int HAGetSN(int custom, char* buf, int size) {
  ha::PriorityBoost boost;
  if (!buf || size <= 0) {
    HA_ERR_EINVAL();
    return -1;
  }
  if (HAConfGet(custom ? HA_CONF_SN_CUSTOM : HA_CONF_SN, 0, buf, size) == 0) return 0;
  HA_ERR("Failed to get HA serial number from conf.");
  char serial[kSerialMax + 1] = {};
  vxm::UniqueFd fd(
      vxm::sys::open(custom ? HA_KERNEL_CUSTOM_SERIAL : HA_KERNEL_SERIAL, O_RDONLY | O_CLOEXEC));
  ssize_t n = fd ? vxm::io::ReadFull(fd.get(), serial, kSerialMax) : -1;
  if (n < 0) {
    HA_ERR("Failed to get serial number");
    return -1;
  }
  size_t len = std::strlen(serial);
  if (len > 0 && serial[len - 1] == '\n') serial[--len] = '\0';
  if (len < static_cast<size_t>(size)) {
    std::memcpy(buf, serial, len + 1);
    return 0;
  }
  std::memset(buf, 0, static_cast<size_t>(size));
  VLIBCErrSet(VLIBC_ERR_BAD_PARAM, "ha_get_sn");
  return 0;
}
