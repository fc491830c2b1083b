#include "platform/io.h"

#include <fcntl.h>
#include <sys/wait.h>

#include <cerrno>

#include "platform/sys.h"

namespace vxm::io {

bool WriteAll(int fd, const void* buf, size_t n) {
  const char* p = static_cast<const char*>(buf);
  while (n > 0) {
    ssize_t w = vxm::sys::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (w == 0) {
      errno = EIO;
      return false;
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

ssize_t ReadFull(int fd, void* buf, size_t n) {
  char* p = static_cast<char*>(buf);
  size_t done = 0;
  while (done < n) {
    ssize_t r = ::read(fd, p + done, n - done);
    if (r < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (r == 0) break;
    done += static_cast<size_t>(r);
  }
  return static_cast<ssize_t>(done);
}

pid_t WaitChild(pid_t pid, int* status, int options) {
  pid_t r;
  do {
    r = ::waitpid(pid, status, options);
  } while (r < 0 && errno == EINTR);
  return r;
}

ScopedChdir::ScopedChdir(const char* path) {
  back_.reset(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // Without a way back the folder is not entered at all.
  if (!back_) return;
  entered_ = vxm::sys::chdir(path) == 0;
  if (!entered_) {
    int saved = errno;
    back_.reset();
    errno = saved;
  }
}

bool ScopedChdir::Return() {
  if (!entered_) return true;
  entered_ = false;
  bool ok = ::fchdir(back_.get()) == 0;
  int saved = errno;
  back_.reset();
  errno = saved;
  return ok;
}

}  // namespace vxm::io
