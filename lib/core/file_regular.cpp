#include "core/file_regular.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/io.h"
#include "platform/sys.h"

namespace vlibc::file {

int OpenRegular(const char* path, int flags, struct stat* st) {
  vxm::UniqueFd fd(vxm::sys::open(path, flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd) {
    // What open refuses without blocking (a socket, a device without its
    // driver) is no regular file either.
    if (errno == ENXIO) errno = EINVAL;
    return -1;
  }
  struct stat own;
  if (!st) st = &own;
  if (::fstat(fd.get(), st) != 0) return -1;
  if (!S_ISREG(st->st_mode)) {
    errno = S_ISDIR(st->st_mode) ? EISDIR : EINVAL;
    return -1;
  }
  const int status = ::fcntl(fd.get(), F_GETFL);
  if (status < 0 || ::fcntl(fd.get(), F_SETFL, status & ~O_NONBLOCK) != 0) return -1;
  return fd.release();
}

vxm::UniqueFile OpenRegularStream(const char* path, struct stat* st) {
  vxm::UniqueFd fd(OpenRegular(path, O_RDONLY, st));
  if (!fd) return nullptr;
  vxm::UniqueFile fp(::fdopen(fd.get(), "r"));
  if (fp) fd.release();
  return fp;
}

int OpenRegularAppend(const char* path) {
  // Two passes: an entry created by someone else between our open and our
  // create is picked up by the second open.
  for (int pass = 0; pass < 2; ++pass) {
    // Nor is any other link: what is appended lands in this file alone.
    struct stat st;
    int fd = OpenRegular(path, O_WRONLY | O_APPEND | O_NOFOLLOW, &st);
    if (fd >= 0 && st.st_nlink <= 1) return fd;
    if (fd >= 0) {
      // A hard link would hand the lines to its other name as well: a new
      // file starts in its place.
      ::close(fd);
      if (vxm::sys::unlink(path) != 0 && errno != ENOENT) return -1;
      errno = ENOENT;
    }
    if (errno == EINVAL) errno = EEXIST;
    if (errno != ENOENT) return -1;
    // O_EXCL never follows a link: a dangling one stays EEXIST.
    fd = vxm::sys::open(path, O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

}  // namespace vlibc::file
