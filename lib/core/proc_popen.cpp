#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <syslog.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "core/command.h"
#include "core/proc_internal.h"
#include "platform/io.h"
#include "platform/log.h"
#include "vlibc/cred.h"
#include "vlibc/errstate.h"
#include "vlibc/proc.h"

namespace {

constexpr const char* kSrc = "proc_popen";

struct Record {
  FILE* stream = nullptr;
  pid_t pid = -1;
  Record* next = nullptr;
  // The child stays waitable from the fork to its VLIBCPclose, whatever
  // the caller does with SIGCHLD meanwhile.
  vlibc::proc::ChildWaitGuard waitable;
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
    VXM_LOG_AT(kSrc, "Failed to register fork handler (%m)");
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

vlibc::PipeEnd EndOf(const Mode& m) {
  if (m.write) return vlibc::PipeEnd::kInput;
  if (m.errOnly) return vlibc::PipeEnd::kError;
  return m.both ? vlibc::PipeEnd::kOutputAndError : vlibc::PipeEnd::kOutput;
}

}  // namespace

FILE* VLIBCPopen(const char* path, const char* mode, ...) {
  Mode m;
  if (!path || !mode || !ParseMode(mode, &m)) {
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, kSrc);
    return nullptr;
  }
  ::pthread_once(&gForkHandlerOnce, RegisterForkHandler);
  std::vector<std::string> argv;
  try {
    argv.emplace_back(path);
    va_list ap;
    va_start(ap, mode);
    while (const char* a = va_arg(ap, const char*)) argv.emplace_back(a);
    va_end(ap);
  } catch (const std::bad_alloc&) {
    VLIBCErrSet(VLIBC_ERR_OUT_OF_MEMORY, kSrc);
    return nullptr;
  }
  std::unique_ptr<Record> rec(new (std::nothrow) Record);
  if (!rec) {
    VLIBCErrSet(VLIBC_ERR_OUT_OF_MEMORY, kSrc);
    return nullptr;
  }
  vlibc::PipedChild child;
  {
    ListLock lock;
    // Other children's pipes are close-on-exec: they stay with their owners.
    child = vlibc::StartPiped(argv, EndOf(m), m.asOwner ? VLIBC_FORK_AS_OWNER : 0, 127);
  }
  if (child.pid < 0) {
    using Step = vlibc::PipedChild::Step;
    VLIBCErrSet(child.reached == Step::kVector ? VLIBC_ERR_OUT_OF_MEMORY
                : child.reached == Step::kPipe ? VLIBC_ERR_SYSCALL
                                               : VLIBC_ERR_FORK,
                kSrc);
    return nullptr;
  }
  rec->pid = child.pid;
  rec->stream = ::fdopen(child.fd.get(), m.write ? "w" : "r");
  if (!rec->stream) {
    VLIBCErrSet(VLIBC_ERR_OPEN, kSrc);
    // The child is reaped, as a failed open of its stream must not leave
    // a zombie behind.
    child.fd.reset();
    int status;
    vxm::io::WaitChild(rec->pid, &status);
    return nullptr;
  }
  child.fd.release();
  ListLock lock;
  rec->next = gHead;
  gHead = rec.get();
  return rec.release()->stream;
}

int VLIBCPclose(FILE* stream) {
  if (!stream) {
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, kSrc);
    return -1;
  }
  std::unique_ptr<Record> rec;
  {
    ListLock lock;
    for (Record** p = &gHead; *p; p = &(*p)->next) {
      if ((*p)->stream != stream) continue;
      rec.reset(*p);
      *p = rec->next;
      break;
    }
  }
  if (!rec) {
    VLIBCErrSet(VLIBC_ERR_CLOSE, kSrc);
    return -1;
  }
  // Closed outside the lock: flushing a write pipe can block. The
  // descriptor is close-on-exec, so a child forked meanwhile drops it.
  ::fclose(stream);
  int status = 0;
  if (vxm::io::WaitChild(rec->pid, &status) < 0) {
    if (errno == ECHILD) return 0;
    VLIBCErrSet(VLIBC_ERR_CLOSE, kSrc);
    return -1;
  }
  return status;
}
