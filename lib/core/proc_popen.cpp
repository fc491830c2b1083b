#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <syslog.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <new>

#include "core/proc_internal.h"
#include "platform/log.h"
#include "vlibc/cred.h"
#include "vlibc/errstate.h"
#include "vlibc/proc.h"

namespace {

constexpr const char* kSrc = "proc_popen";

struct Record {
  FILE* stream;
  pid_t pid;
  Record* next;
};

// Newest first. Guarded by a spin lock that is never held across a wait.
Record* gHead = nullptr;
std::atomic<int> gLock{0};

class ListLock {
 public:
  ListLock() {
    for (;;) {
      for (int i = 0; i < 65536; ++i)
        if (gLock.exchange(1, std::memory_order_acquire) == 0) return;
      ::sched_yield();
    }
  }
  ~ListLock() { gLock.store(0, std::memory_order_seq_cst); }
  ListLock(const ListLock&) = delete;
  ListLock& operator=(const ListLock&) = delete;
};

// A fork taken while another thread held the lock must not leave the child
// locked. Registered on first use so that the handler cannot be dropped
// with an otherwise unreferenced object.
void ResetLockInChild() { gLock.store(0, std::memory_order_relaxed); }
pthread_once_t gForkHandlerOnce = PTHREAD_ONCE_INIT;
void RegisterForkHandler() {
  int rc = ::pthread_atfork(nullptr, nullptr, ResetLockInChild);
  if (rc != 0) {
    errno = rc;
    vxm::log::Syslog(LOG_ERR, "%s:%d Failed to register fork handler (%m)", kSrc, __LINE__);
  }
}

struct Mode {
  bool read = false, write = false, both = false, errOnly = false, asOwner = false;
};

bool ParseMode(const char* s, Mode* m) {
  for (; *s; ++s) {
    switch (*s) {
      case 'r':
        m->read = true;
        break;
      case 'w':
        m->write = true;
        break;
      case 'B':
        m->both = true;
        break;
      case 'E':
        m->errOnly = true;
        break;
      // The parent's end is always close-on-exec; 'e' asks for just that.
      case 'e':
        break;
      case 'p':
        m->asOwner = true;
        break;
      default:
        return false;
    }
  }
  return m->read != m->write;
}

// Child side: puts a pipe end on a standard descriptor.
void Place(int fd, int target) {
  if (fd != target) {
    ::dup2(fd, target);
    return;
  }
  int fl = ::fcntl(fd, F_GETFD);
  if (fl < 0 || ::fcntl(fd, F_SETFD, fl & ~FD_CLOEXEC) < 0)
    vxm::log::Syslog(LOG_ERR, "%s:%d fcntl failed, %m", kSrc, __LINE__);
}

[[noreturn]] void RunChild(const Mode& m, const int fds[2], const char* path,
                           vlibc::proc::ExecVector& vec) {
  unsigned nullMask;
  if (m.write) {
    Place(fds[0], 0);
    nullMask = 0x6;
  } else {
    if (!m.errOnly) Place(fds[1], 1);
    if (m.both || m.errOnly) Place(fds[1], 2);
    nullMask = 0x1 | (m.errOnly ? 0x2 : 0) | (m.both || m.errOnly ? 0 : 0x4);
  }
  vlibc::proc::NullStdio(nullMask);
  // Other children's pipes stay with their owners.
  for (Record* r = gHead; r; r = r->next) {
    int fd = ::fileno(r->stream);
    if (fd > 2) ::close(fd);
  }
  if (!m.asOwner || VLIBIResetCredentialsByExecutable(path, 1)) ::execv(vec.host(), vec.argv());
  ::_exit(127);
}

}  // namespace

FILE* VLIBCPopen(const char* path, const char* mode, ...) {
  Mode m;
  if (!path || !mode || !ParseMode(mode, &m)) {
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, kSrc);
    return nullptr;
  }
  ::pthread_once(&gForkHandlerOnce, RegisterForkHandler);
  va_list ap;
  va_start(ap, mode);
  vlibc::proc::ExecVector vec(path, ap);
  va_end(ap);
  if (!vec.ok()) {
    VLIBCErrSet(VLIBC_ERR_OUT_OF_MEMORY, kSrc);
    return nullptr;
  }

  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    VLIBCErrSet(VLIBC_ERR_SYSCALL, kSrc);
    return nullptr;
  }
  const int parentEnd = m.write ? fds[1] : fds[0];
  const int childEnd = m.write ? fds[0] : fds[1];
  Record* rec = new (std::nothrow) Record{nullptr, -1, nullptr};
  if (!rec) {
    ::close(fds[0]);
    ::close(fds[1]);
    VLIBCErrSet(VLIBC_ERR_OUT_OF_MEMORY, kSrc);
    return nullptr;
  }
  {
    ListLock lock;
    rec->pid = ::fork();
    if (rec->pid == 0) RunChild(m, fds, path, vec);
  }
  ::close(childEnd);
  if (rec->pid < 0) {
    VLIBCErrSet(VLIBC_ERR_FORK, kSrc);
    ::close(parentEnd);
    delete rec;
    return nullptr;
  }
  rec->stream = ::fdopen(parentEnd, m.write ? "w" : "r");
  if (!rec->stream) {
    VLIBCErrSet(VLIBC_ERR_OPEN, kSrc);
    ::close(parentEnd);
    delete rec;
    return nullptr;
  }
  ListLock lock;
  rec->next = gHead;
  gHead = rec;
  return rec->stream;
}

int VLIBCPclose(FILE* stream) {
  if (!stream) {
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, kSrc);
    return -1;
  }
  pid_t pid = -1;
  {
    ListLock lock;
    for (Record** p = &gHead; *p; p = &(*p)->next) {
      if ((*p)->stream != stream) continue;
      Record* rec = *p;
      *p = rec->next;
      pid = rec->pid;
      delete rec;
      break;
    }
  }
  if (pid < 0) {
    VLIBCErrSet(VLIBC_ERR_CLOSE, kSrc);
    return -1;
  }
  // Closed outside the lock: flushing a write pipe can block. The
  // descriptor is close-on-exec, so a child forked meanwhile drops it.
  ::fclose(stream);
  int status = 0;
  if (vlibc::proc::WaitPid(pid, &status) < 0) {
    if (errno == ECHILD) return 0;
    VLIBCErrSet(VLIBC_ERR_CLOSE, kSrc);
    return -1;
  }
  return status;
}
