// The boot lock: a System V semaphore that only root can take, with the
// install reference count kept beside it on a removable boot device.
#include <sys/sem.h>
#include <syslog.h>

#include <cerrno>

#include "boot/boot_lock.h"
#include "boot/boot_lock_internal.h"
#include "platform/io.h"
#include "platform/log.h"
#include "platform/sem.h"

using vxm::log::Syslog;

namespace {

// One operation on the lock; an interrupted wait is taken up again.
int SemOp(int semid, short delta) {
  struct sembuf op = {0, delta, SEM_UNDO};
  return vxm::io::Retry([&] { return ::semop(semid, &op, 1); });
}

// Takes (-1) or gives back (+1) the lock; logs what failed.
bool LockOp(short delta) {
  int semid = -1;
  if (!VORNBootSemGet(&semid)) {
    Syslog(LOG_ERR, "VORNBootSemGet fail\n");
    return false;
  }
  if (SemOp(semid, delta) != 0) {
    Syslog(LOG_ERR, "semop fail semid %d errno %d\n", semid, errno);
    return false;
  }
  return true;
}

}  // namespace

int VORNBootSemGet(int* semid) {
  if (!semid) return 0;
  // Only root takes the boot lock: a lock any user can hold would let any
  // user stall an update.
  const auto id = vxm::sem::GetOrCreate(vxm::boot::kBootSemKey, 0600);
  if (!id) return 0;
  *semid = *id;
  return 1;
}

int VORNBootSemPost(void) { return LockOp(1) ? 1 : 0; }

int VORNBootWait(void) {
  if (!LockOp(-1)) {
    Syslog(LOG_ERR, "Wait fail");
    return 0;
  }
  if (!VORNManutilIsUSBBoot()) return 1;
  if (!vxm::boot::WriteInstallFlag("1", "inc", __FILE_NAME__)) {
    VORNBootSemPost();
    return 0;
  }
  return 1;
}

int VORNBootSignal(void) {
  bool ok = true;
  if (VORNManutilIsUSBBoot()) ok = vxm::boot::WriteInstallFlag("0", "dec", __FILE_NAME__);
  if (!VORNBootSemPost()) Syslog(LOG_ERR, "Signal fail");
  return ok ? 1 : 0;
}
