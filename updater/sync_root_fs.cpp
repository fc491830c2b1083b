#include <fcntl.h>
#include <unistd.h>

#include "platform/io.h"
#include "platform/sys.h"
#include "updater/recovery.h"
#include "updater/updt_log.h"

int UPDTSyncRootFs(void) {
  vxm::UniqueFd fd(vxm::sys::open("/", O_RDONLY | O_CLOEXEC));
  if (!fd) {
    UPDT_LOG(kSrcUpdater, "Open failed: %m");
    return -1;
  }
  int r = ::syncfs(fd.get());
  if (r != 0) UPDT_LOG(kSrcUpdater, "Failed syncfs: %m");
  return r == 0 ? 0 : -1;
}
