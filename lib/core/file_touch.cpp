/*
 * Creates an empty file at the path unless VLIBCFileIsFile already finds one there; 0 on success,
 * -1 on failure.
 */
#include <syslog.h>
#include <unistd.h>

#include "core/file_regular.h"
#include "platform/io.h"
#include "platform/log.h"
#include "vlibc/errstate.h"
#include "vlibc/file.h"

int VLIBCFileTouch(const char* path) {
  constexpr const char* kSrc = "file_touch";
  if (!path) {
    VXM_LOG_AT(kSrc, "Bad parameters");
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, kSrc);
    return -1;
  }
  if (VLIBCFileIsFile(path)) return 0;
  // The descriptor serves only to create the file; UniqueFd closes it on return.
  vxm::UniqueFd fd(vlibc::file::OpenRegularAppend(path));
  if (!fd) {
    VXM_LOG_AT(kSrc, "file exist: %s, errno=%m", path);
    return -1;
  }
  return 0;
}
