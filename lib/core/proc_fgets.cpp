#include <cerrno>
#include <cstdio>

#include "vlibc/errstate.h"
#include "vlibc/proc.h"

// The line is read here rather than through fgets: fgets drops what it had
// read when a signal interrupts it, so a retry would lose the line's start.
char* VLIBCProcFgets(char* buf, int size, FILE* stream) {
  if (!buf || !stream || size < 1) {
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, "proc_fgets");
    return nullptr;
  }
  const int savedErrno = errno;
  int interrupts = 0;
  int n = 0;
  bool failed = false;
  ::flockfile(stream);
  while (n < size - 1) {
    errno = 0;
    int c = ::getc_unlocked(stream);
    if (c != EOF) {
      buf[n++] = static_cast<char>(c);
      if (c == '\n') break;
      continue;
    }
    if (::ferror_unlocked(stream) && errno == EINTR && ++interrupts < 3) {
      ::clearerr_unlocked(stream);
      continue;
    }
    failed = ::ferror_unlocked(stream) || n == 0;
    break;
  }
  ::funlockfile(stream);
  if (failed) return nullptr;
  buf[n] = '\0';
  errno = savedErrno;
  return buf;
}
