#include <new>
#include <string>
#include <vector>

#include "core/command.h"
#include "vlibc/errstate.h"
#include "vlibc/proc.h"

int VLIBCExecv(const char* path, char* const argv[], int wait) {
  constexpr const char* kSrc = "proc_execv";
  if (!path || !argv) {
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, kSrc);
    return -1;
  }
  std::vector<std::string> args;
  try {
    for (char* const* a = argv; *a; ++a) args.emplace_back(*a);
  } catch (const std::bad_alloc&) {
    VLIBCErrSet(VLIBC_ERR_OUT_OF_MEMORY, kSrc);
    return -1;
  }
  vlibc::CommandResult r =
      vlibc::RunProgram(path, args, VLIBC_FORK_NULL_STDIO | (wait ? 0 : VLIBC_FORK_DETACH));
  if (!r.started) return -1;
  if (!wait) return 0;
  if (!r.waited || r.signaled()) {
    VLIBCErrSet(VLIBC_ERR_CHILD, kSrc);
    return -1;
  }
  return r.exitCode();
}
