// The process's current priorities: nice value, I/O priority and the
// out-of-memory scores, which a boost saves to put back.
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "ha/ha_internal.h"
#include "platform/io.h"
#include "platform/sys.h"
#include "vlibc/errstate.h"

namespace {

bool ReadNumber(const char* path, int* value) {
  vxm::UniqueFile fp(vxm::sys::fopen(path, "re"));
  return fp && std::fscanf(fp.get(), "%d", value) == 1;
}

}  // namespace

int HAGetPriority(int* nice, int* ioprio, int* oomScoreAdj, int* oomAdj) {
  if (!nice || !ioprio || !oomScoreAdj || !oomAdj) {
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, "ha_get_priority");
    return 0;
  }
  errno = 0;
  *nice = ::getpriority(PRIO_PROCESS, 0);
  constexpr int kWhoProcess = 1;
  *ioprio = static_cast<int>(::syscall(SYS_ioprio_get, kWhoProcess, ::getpid()));
  if (ReadNumber("/proc/self/oom_score_adj", oomScoreAdj)) return 1;
  if (ReadNumber("/proc/self/oom_adj", oomAdj)) return 1;
  VLIBCErrSet(VLIBC_ERR_READ, "ha_get_priority");
  return 0;
}
