// Setting the process's priorities, and the priority boost of the storage
// pages that raises them and puts them back.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>

#include "ha/ha_internal.h"
#include "platform/io.h"
#include "platform/sys.h"
#include "vlibc/errstate.h"

namespace {
constexpr char kSrc[] = "ha_set_priority";

bool WriteNumber(const char* path, int value) {
  char text[32];
  int n = std::snprintf(text, sizeof text, "%d\n", value);
  vxm::UniqueFd fd(vxm::sys::open(path, O_WRONLY | O_CLOEXEC));
  return fd && vxm::io::WriteAll(fd.get(), text, static_cast<size_t>(n));
}

}  // namespace

void HASetPriority(int nice, int ioprio, int oomScoreAdj, int oomAdj) {
  (void)::setpriority(PRIO_PROCESS, 0, nice);
  // A saved value without a class goes back as it was: the default class
  // follows the nice value, where an explicit best-effort level 0 would
  // keep the process raised after the boost.
  constexpr int kWhoProcess = 1;
  (void)::syscall(SYS_ioprio_set, kWhoProcess, ::getpid(), ioprio);
  if (oomScoreAdj == HA_PRIO_NOT_READ) {
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, kSrc);
  } else if (WriteNumber("/proc/self/oom_score_adj", oomScoreAdj)) {
    return;
  }
  if (oomAdj == HA_PRIO_NOT_READ) {
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, kSrc);
  } else if (WriteNumber("/proc/self/oom_adj", oomAdj)) {
    return;
  }
  VLIBCErrSet(VLIBC_ERR_WRITE, kSrc);
}

namespace ha {

PriorityBoost::PriorityBoost() {
  if (HACheckIfChangePriority() != 1) return;
  if (HAGetPriority(&saved_.nice, &saved_.ioprio, &saved_.oomScoreAdj, &saved_.oomAdj) != 1) return;
  HASetPriority(kBoost.nice, kBoost.ioprio, kBoost.oomScoreAdj, kBoost.oomAdj);
  active_ = true;
}

PriorityBoost::~PriorityBoost() {
  if (active_) HASetPriority(saved_.nice, saved_.ioprio, saved_.oomScoreAdj, saved_.oomAdj);
}

}  // namespace ha
