#include "core/file_regular.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/io.h"
#include "platform/sys.h"

namespace vlibc::file {

int OpenRegularAppend(const char* path) {
  // Two passes: an entry created by someone else between our open and our
  // create is picked up by the second open.
  for (int pass = 0; pass < 2; ++pass) {
    // Nor is any other link: what is appended lands in this file alone.
    vxm::UniqueFd opened(
        vxm::sys::open(path, O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC));
    if (opened) {
      struct stat st;
      if (::fstat(opened.get(), &st) == 0 && S_ISREG(st.st_mode)) {
        ::fcntl(opened.get(), F_SETFL, O_APPEND);
        return opened.release();
      }
      opened.reset();
      errno = EEXIST;
      return -1;
    }
    if (errno != ENOENT) return -1;
    // O_EXCL never follows a link: a dangling one stays EEXIST.
    int fd =
        vxm::sys::open(path, O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

}  // namespace vlibc::file
