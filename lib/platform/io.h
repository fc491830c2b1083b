// The I/O kit: owners for descriptors, streams and directory handles;
// whole transfers that survive EINTR and short counts; a child wait that
// survives EINTR; a change of directory that comes back.
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <utility>

namespace vxm {

class UniqueFd {
 public:
  explicit UniqueFd(int fd = -1) : fd_(fd) {}
  ~UniqueFd() { reset(); }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  UniqueFd(UniqueFd&& o) noexcept : fd_(o.release()) {}
  UniqueFd& operator=(UniqueFd&& o) noexcept {
    if (this != &o) reset(o.release());
    return *this;
  }
  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  int release() { return std::exchange(fd_, -1); }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  // close(2)'s own answer, for writers that must know the data landed.
  int Close() {
    int rc = fd_ >= 0 ? ::close(fd_) : 0;
    fd_ = -1;
    return rc;
  }

 private:
  int fd_;
};

struct FileCloser {
  void operator()(FILE* f) const {
    if (f) ::fclose(f);
  }
};
using UniqueFile = std::unique_ptr<FILE, FileCloser>;

struct DirCloser {
  void operator()(DIR* d) const {
    if (d) ::closedir(d);
  }
};
using UniqueDir = std::unique_ptr<DIR, DirCloser>;

namespace io {

// Repeats a system call that fails with EINTR; its answer otherwise.
template <typename Call>
auto Retry(Call call) {
  decltype(call()) r;
  do {
    r = call();
  } while (r == -1 && errno == EINTR);
  return r;
}

// After a stream read came back short: true (and the error flag cleared)
// when a signal interrupted it, so that the read can go on.
bool ResumeInterrupted(FILE* stream);

// Writes all `n` bytes through vxm::sys::write (so emulated devices see
// them), retrying on EINTR and after short writes. true when all landed.
bool WriteAll(int fd, const void* buf, size_t n);
// Reads until `n` bytes or end of file, retrying on EINTR and after short
// reads. The count read (less than n only at end of file), or -1.
ssize_t ReadFull(int fd, void* buf, size_t n);
// The same at an offset (pread), leaving the file offset as it was.
ssize_t ReadFullAt(int fd, void* buf, size_t n, off_t at);
// waitpid(2) that retries on EINTR.
pid_t WaitChild(pid_t pid, int* status, int options = 0);

// A file of our own at `path` (a platform path), made for writing: what
// stands there and is not a folder (a planted symbolic or hard link, an
// old copy) is removed first, and the file is created exclusively, so no
// link is ever followed. A descriptor (close-on-exec), or -1 with errno.
int CreateAnew(const char* path, mode_t mode);
// True when `path` names a link: a symbolic link, or a file that has
// other names too.
bool IsLink(const struct stat& st);

// Enters a folder and comes back to the one it left, by descriptor, when
// Return() is called or the scope ends.
class ScopedChdir {
 public:
  // Only keeps the way back (held() tells whether it could); Enter() moves.
  ScopedChdir();
  // `path` is a platform path. entered() tells whether the change happened.
  explicit ScopedChdir(const char* path);
  ~ScopedChdir() { Return(); }
  ScopedChdir(const ScopedChdir&) = delete;
  ScopedChdir& operator=(const ScopedChdir&) = delete;

  bool held() const { return static_cast<bool>(back_); }
  bool entered() const { return entered_; }
  // Enters `path` (a platform path) with the way back held; false, errno
  // set, when it cannot.
  bool Enter(const char* path);
  // Goes back; true when the way back worked (or there was nothing to undo).
  // A folder left that was removed meanwhile is no way back (ENOENT).
  bool Return();

 private:
  UniqueFd back_;
  bool entered_ = false;
};

}  // namespace io
}  // namespace vxm
