#include "platform/io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <string>

#include "platform/sys.h"

namespace vxm::io {

bool ResumeInterrupted(FILE* stream) {
  if (!std::ferror(stream) || errno != EINTR) return false;
  std::clearerr(stream);
  return true;
}

namespace {

template <typename Write>
bool WriteUntilDone(const char* p, size_t n, Write write) {
  while (n > 0) {
    ssize_t w = Retry([&] { return write(p, n); });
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

bool WriteAll(int fd, const void* buf, size_t n) {
  return WriteUntilDone(static_cast<const char*>(buf), n,
                        [fd](const char* p, size_t left) { return vxm::sys::write(fd, p, left); });
}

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

ReplaceFile::ReplaceFile(std::string path, PathKind kind)
    : path_(std::move(path)), temp_(path_ + ".XXXXXX"), host_(kind == PathKind::kHost) {
  fd_.reset(host_ ? ::mkostemp(temp_.data(), O_CLOEXEC) : sys::mkostemp(temp_.data(), O_CLOEXEC));
  made_ = static_cast<bool>(fd_);
  if (!made_) failed_ = Step::kCreate;
}

ReplaceFile::~ReplaceFile() {
  if (made_) Discard();
}

FILE* ReplaceFile::stream() {
  if (!stream_ && fd_) {
    stream_.reset(::fdopen(fd_.get(), "w"));
    if (stream_) fd_.release();
  } else if (!stream_) {
    errno = EBADF;
  }
  return stream_.get();
}

void ReplaceFile::Discard() {
  const int saved = errno;
  stream_.reset();
  fd_.reset();
  if (made_) host_ ? ::unlink(temp_.c_str()) : sys::unlink(temp_.c_str());
  made_ = false;
  errno = saved;
}

bool ReplaceFile::Commit(const ReplaceOptions& options) {
  if (!*this) {
    errno = EBADF;
    return false;
  }
  const int fd = this->fd();
  Step step = Step::kNone;
  FILE* out = stream_.get();
  if (out && std::fflush(out) != 0) {
    step = Step::kWrite;
  } else if (out && std::ferror(out)) {
    // An earlier write through the stream failed, though the flush did not.
    errno = EIO;
    step = Step::kWrite;
  } else if (options.owner && ::fchown(fd, options.owner->first, options.owner->second) != 0) {
    step = Step::kOwner;
  } else if (options.mode && ::fchmod(fd, *options.mode) != 0) {
    step = Step::kMode;
  } else if (options.sync && ::fsync(fd) != 0) {
    step = Step::kSync;
  }
  int saved = errno;
  const int closed = out ? std::fclose(stream_.release()) : fd_.Close();
  if (step == Step::kNone && closed != 0) {
    step = Step::kClose;
    saved = errno;
  }
  if (step == Step::kNone && (host_ ? ::rename(temp_.c_str(), path_.c_str())
                                    : sys::rename(temp_.c_str(), path_.c_str())) != 0) {
    step = Step::kRename;
    saved = errno;
  }
  if (step != Step::kNone) {
    failed_ = step;
    Discard();
    errno = saved;
    return false;
  }
  made_ = false;
  if (options.syncFolder) {
    const size_t slash = path_.rfind('/');
    const std::string dir = slash == std::string::npos ? "."
                            : slash == 0               ? "/"
                                                       : path_.substr(0, slash);
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    UniqueFd folder(host_ ? ::open(dir.c_str(), flags) : sys::open(dir.c_str(), flags));
    if (folder) ::fsync(folder.get());
  }
  return true;
}

bool ReplaceWhole(const char* path, const void* data, size_t n, const ReplaceOptions& options,
                  ReplaceFile::Step* failed, PathKind kind, struct stat* written) {
  using Step = ReplaceFile::Step;
  Step step = Step::kCreate;
  if (!path) {
    errno = EFAULT;
  } else if (ReplaceFile file(path, kind); file) {
    const int fd = file.fd();
    // The emulation's own files are no devices: they skip the device seam.
    const bool wrote =
        kind == PathKind::kHost
            ? WriteUntilDone(static_cast<const char*>(data), n,
                             [fd](const char* p, size_t left) { return ::write(fd, p, left); })
            : WriteAll(fd, data, n);
    step = !wrote || (written && ::fstat(fd, written) != 0) ? Step::kWrite
           : file.Commit(options)                           ? Step::kNone
                                                            : file.failed();
  }
  if (failed) *failed = step;
  return step == Step::kNone;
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
