#include <cerrno>
#include <cstdarg>
#include <new>
#include <string>
#include <vector>

#include "core/command.h"
#include "vlibc/errstate.h"
#include "vlibc/proc.h"

namespace {

constexpr const char* kSrc = "proc_execl";

int Run(const char* path, VLIBCForkFlags flags, va_list ap) {
  if (!path) {
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, kSrc);
    return -1;
  }
  std::vector<std::string> argv;
  try {
    argv.emplace_back(path);
    while (const char* a = va_arg(ap, const char*)) argv.emplace_back(a);
  } catch (const std::bad_alloc&) {
    VLIBCErrSet(VLIBC_ERR_OUT_OF_MEMORY, kSrc);
    return -1;
  }
  vlibc::CommandResult r = vlibc::RunCommand(argv, flags);
  if (!r.started) {
    VLIBCErrSet(VLIBC_ERR_CHILD, kSrc);
    return -1;
  }
  // A detached child is not ours to wait for.
  if (flags & VLIBC_FORK_DETACH) return 0;
  if (!r.waited) {
    if (r.error == ECHILD) return 0;
    VLIBCErrSet(VLIBC_ERR_CHILD, kSrc);
    return -1;
  }
  if (r.signaled()) {
    VLIBCErrSet(VLIBC_ERR_CHILD, kSrc);
    return -1;
  }
  return r.exitCode();
}

}  // namespace

int VLIBCExecl(const char* path, VLIBCForkFlags flags, ...) {
  va_list ap;
  va_start(ap, flags);
  int rc = Run(path, flags, ap);
  va_end(ap);
  return rc;
}

int VLIBCExeclDetached(const char* path, ...) {
  va_list ap;
  va_start(ap, path);
  int rc = Run(path, VLIBC_FORK_TOOL, ap);
  va_end(ap);
  return rc;
}
