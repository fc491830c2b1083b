#include "platform/io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>

#include "platform/sys.h"

namespace vxm::io {

bool ResumeInterrupted(FILE* stream) {
  if (!std::ferror(stream) || errno != EINTR) return false;
  std::clearerr(stream);
  return true;
}

bool WriteAll(int fd, const void* buf, size_t n) {
  const char* p = static_cast<const char*>(buf);
  while (n > 0) {
    ssize_t w = Retry([&] { return vxm::sys::write(fd, p, n); });
    if (w < 0) return false;
    if (w == 0) {
      errno = EIO;
      return false;
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

namespace {

template <typename Read>
ssize_t ReadUntilFull(char* p, size_t n, Read read) {
  size_t done = 0;
  while (done < n) {
    ssize_t r = Retry([&] { return read(p + done, n - done, done); });
    if (r < 0) return -1;
    if (r == 0) break;
    done += static_cast<size_t>(r);
  }
  return static_cast<ssize_t>(done);
}

}  // namespace

ssize_t ReadFull(int fd, void* buf, size_t n) {
  return ReadUntilFull(static_cast<char*>(buf), n,
                       [fd](char* p, size_t left, size_t) { return ::read(fd, p, left); });
}

ssize_t ReadFullAt(int fd, void* buf, size_t n, off_t at) {
  return ReadUntilFull(static_cast<char*>(buf), n, [fd, at](char* p, size_t left, size_t done) {
    return ::pread(fd, p, left, at + static_cast<off_t>(done));
  });
}

pid_t WaitChild(pid_t pid, int* status, int options) {
  return Retry([&] { return ::waitpid(pid, status, options); });
}

bool IsLink(const struct stat& st) {
  return S_ISLNK(st.st_mode) || (!S_ISDIR(st.st_mode) && st.st_nlink > 1);
}

int CreateAnew(const char* path, mode_t mode) {
  struct stat st;
  if (sys::lstat(path, &st) == 0 && !S_ISDIR(st.st_mode) && sys::unlink(path) != 0 &&
      errno != ENOENT)
    return -1;
  return sys::open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
}

ScopedChdir::ScopedChdir() : back_(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}

ScopedChdir::ScopedChdir(const char* path) : ScopedChdir() {
  // Without a way back the folder is not entered at all.
  if (!back_) return;
  if (!Enter(path)) {
    int saved = errno;
    back_.reset();
    errno = saved;
  }
}

bool ScopedChdir::Enter(const char* path) {
  if (!back_) {
    errno = EBADF;
    return false;
  }
  if (vxm::sys::chdir(path) != 0) return false;
  entered_ = true;
  return true;
}

bool ScopedChdir::Return() {
  if (!entered_) {
    back_.reset();
    return true;
  }
  entered_ = false;
  bool ok = ::fchdir(back_.get()) == 0;
  struct stat st;
  if (ok && ::fstat(back_.get(), &st) == 0 && st.st_nlink == 0) {
    errno = ENOENT;
    ok = false;
  }
  int saved = errno;
  back_.reset();
  errno = saved;
  return ok;
}

}  // namespace vxm::io
