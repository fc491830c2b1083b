// The I/O kit: owners for descriptors, streams and directory handles;
// whole transfers that survive EINTR and short counts; a child wait that
// survives EINTR; a change of directory that comes back; the replacement
// of a file that a crash leaves old or new.
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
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

// What a replacement does besides the rename. The defaults are the full
// form; a caller drops a step only for a reason of its file's own.
struct ReplaceOptions {
  // Permission bits of the new file; none keeps the temporary file's 0600.
  std::optional<mode_t> mode;
  // Owner of the new file, set before the mode: a change of owner may clear
  // set-id bits.
  std::optional<std::pair<uid_t, gid_t>> owner;
  // The content on the disk before the rename, so that a crash leaves the
  // old file or the whole new one, never an empty one.
  bool sync = true;
  // The folder synced after the rename, so that the new name survives too.
  bool syncFolder = true;

  ReplaceOptions& Mode(mode_t bits) {
    mode = bits;
    return *this;
  }
  ReplaceOptions& Owner(uid_t uid, gid_t gid) {
    owner = std::pair{uid, gid};
    return *this;
  }
  // Neither the content nor the folder synced.
  ReplaceOptions& Unsynced() {
    sync = syncFolder = false;
    return *this;
  }
};

// How the kit takes a path: a platform path, or a host path that is one
// already (the emulation's own files, written even as the process ends,
// when the machine root may be gone).
enum class PathKind { kPlatform, kHost };

// Replaces the file at `path`: the new content goes into
// "<path>.XXXXXX" beside it (0600, close-on-exec) and Commit renames that
// over the path, so a link standing there is replaced, never followed.
// Until Commit succeeds the old file stays as it was; the temporary file is
// removed on every failure and when the object goes.
class ReplaceFile {
 public:
  // The step that failed.
  enum class Step { kNone, kCreate, kWrite, kOwner, kMode, kSync, kClose, kRename };

  explicit ReplaceFile(std::string path, PathKind kind = PathKind::kPlatform);
  ~ReplaceFile();
  ReplaceFile(const ReplaceFile&) = delete;
  ReplaceFile& operator=(const ReplaceFile&) = delete;

  // The temporary file is open for writing (when it could not be made,
  // failed() is kCreate and errno tells why).
  explicit operator bool() const { return stream_ || fd_; }
  int fd() const { return stream_ ? ::fileno(stream_.get()) : fd_.get(); }
  // The descriptor as a write stream, made on the first call and owned
  // here; nullptr, errno set, when it cannot be.
  FILE* stream();
  const std::string& tempPath() const { return temp_; }

  // Flushes the stream; owner, mode and sync as asked; closes; renames over
  // the path; syncs the folder as asked. That last sync is best effort: the
  // new file stands already. false with errno of the failing call, failed()
  // naming it, and the temporary file gone.
  bool Commit(const ReplaceOptions& options);
  Step failed() const { return failed_; }

 private:
  void Discard();

  std::string path_;
  std::string temp_;
  bool host_;
  UniqueFd fd_;
  UniqueFile stream_;
  bool made_ = false;  // temp_ names a file of ours
  Step failed_ = Step::kNone;
};

// The whole of `data` as the new content of `path`, a path of `kind`;
// `failed`, when given, names the step that failed (kNone on success).
// `written`, when given, gets the new file's status as the write left it,
// for a caller that must tell its own file from a later replacement.
bool ReplaceWhole(const char* path, const void* data, size_t n, const ReplaceOptions& options,
                  ReplaceFile::Step* failed = nullptr, PathKind kind = PathKind::kPlatform,
                  struct stat* written = nullptr);

}  // namespace io
}  // namespace vxm
