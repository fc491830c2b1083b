// The boot-flash driver's request to rewrite one FIS directory entry, and
// the making of such an entry.
#include <fcntl.h>
#include <syslog.h>

#include <cerrno>
#include <cstring>

#include "boot/mtd.h"
#include "boot/mtd_internal.h"
#include "platform/log.h"
#include "platform/sys.h"

int VORNMTDModifyFISEntry(const char* path, const VORNMTDFISEntry* entry) {
  if (!path || !entry) {
    VXM_LOG_FUNC(LOG_ERR, "parameter error");
    return -1;
  }
  vxm::UniqueFd fd = vxm::boot::OpenDevice(path, O_RDWR, __func__);
  if (fd.get() < 0) return -1;
  VORNMTDFISEntry copy = *entry;  // the driver's argument is not const
  if (vxm::sys::ioctl(fd.get(), vxm::flash::kSetFisEntry, &copy) != 0) {
    VXM_LOG_NAMED(LOG_ERR, __func__, "Failed to set the mtd info of %s by ioctl, errno = %d\n",
                  path, errno);
    return -1;
  }
  return 0;
}

VORNMTDFISEntry VORNMTDFISEntryMake(const char* name, uint32_t address, uint32_t size,
                                    uint32_t datalen) {
  VORNMTDFISEntry e{};
  if (name) std::memcpy(e.name, name, strnlen(name, sizeof e.name - 1));
  e.address = address;
  e.size = size;
  e.datalen = datalen;
  return e;
}
