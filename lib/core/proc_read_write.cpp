#include <unistd.h>

#include <cerrno>

#include "vlibc/errstate.h"
#include "vlibc/proc.h"

namespace {

// Three tries in all while the call is interrupted.
template <typename Call>
ssize_t Retried(const char* src, int fd, const void* buf, size_t length, Call call) {
  if (fd < 0 || !buf || length == 0) {
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, src);
    return -1;
  }
  const int savedErrno = errno;
  ssize_t r = -1;
  for (int attempt = 0; attempt < 3; ++attempt) {
    r = call();
    if (r >= 0 || errno != EINTR) break;
  }
  if (r >= 0) errno = savedErrno;
  return r;
}

}  // namespace

ssize_t VLIBCProcRead(int fd, void* buf, size_t length) {
  return Retried("proc_read", fd, buf, length, [&] { return ::read(fd, buf, length); });
}

ssize_t VLIBCProcWrite(int fd, const void* buf, size_t length) {
  return Retried("proc_write", fd, buf, length, [&] { return ::write(fd, buf, length); });
}
