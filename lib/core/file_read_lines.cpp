/*
 * Appends the lines of a text file, newlines included, to a list the caller has already allocated;
 * 0 on success, -1 on failure.
 */
#include <cstdio>
#include <memory>

#include "platform/io.h"
#include "platform/sys.h"
#include "vlibc/errstate.h"
#include "vlibc/file.h"
#include "vlibc/szlist.h"

int VLIBCFileReadLines(const char* path, VLIBSzList** pList) {
  constexpr const char* kSrc = "file_read_lines";
  if (!path || !pList || !*pList) {
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, kSrc);
    return -1;
  }
  vxm::UniqueFile f(vxm::sys::fopen(path, "re"));
  if (!f) {
    VLIBCErrSet(VLIBC_ERR_OPEN, kSrc);
    return -1;
  }
  // Lines longer than the buffer become several items.
  char buf[1024];
  while (std::fgets(buf, sizeof buf, f.get()))
    if (VLIBCSzListPush(pList, buf) < 0) return -1;
  // fgets gives null both at the end of the file and on a read error; ferror tells them apart.
  return std::ferror(f.get()) ? -1 : 0;
}
