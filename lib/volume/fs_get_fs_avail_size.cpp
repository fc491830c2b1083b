#include <sys/statfs.h>
#include <syslog.h>

#include "platform/log.h"
#include "platform/sys.h"
#include "volume/volume.h"

uint64_t VORNFSGetFSAvailSize(const char* path) {
  if (!path) {
    vxm::log::Syslog(LOG_ERR, "%s(%d)bad parameter", "fs_get_fs_avail_size", __LINE__);
    return 0;
  }
  struct statfs st;
  if (vxm::sys::statfs(path, &st) != 0) return 0;
  return static_cast<uint64_t>(st.f_bsize) * static_cast<uint64_t>(st.f_bavail);
}
