// The chip's lock: one System V semaphore per chip, keyed by its unit
// number, shared by every process that drives the chip. SEM_UNDO gives the
// count back when a holder dies.
#include <sys/sem.h>

#include <cerrno>

#include "hw/ebox/ebox_internal.h"
#include "platform/io.h"
#include "platform/sem.h"

namespace {

constexpr const char* kSrcWait = "ebox/ebox_3xxx_wait";
constexpr const char* kSrcSignal = "ebox/ebox_3xxx_signal";
constexpr uint32_t kKeyBase = 0x10953726;

int SemStep(VORNEBoxHandle* h, short delta, const char* src) {
  if (!h) return 0;
  if (h->Semid < 0) {
    int semid = -1;
    if (!VORNEBox3xxxSemGet(h, &semid)) {
      VXM_LOG_AT(src, "VORNEBox3xxxSemGet fail\n");
      return 0;
    }
    h->Semid = semid;
  }
  struct sembuf op = {0, delta, SEM_UNDO};
  if (vxm::io::Retry([&] { return ::semop(h->Semid, &op, 1); }) == 0) return 1;
  VXM_LOG_AT(src, "semop fail semid %d errno %d\n", h->Semid, errno);
  return 0;
}

}  // namespace

int VORNEBox3xxxSemGet(VORNEBoxHandle* h, int* semid) {
  if (!h || !semid) return 0;
  const auto key = static_cast<key_t>(kKeyBase + static_cast<uint32_t>(h->unit));
  const auto id = vxm::sem::GetOrCreate(key, 0666);
  if (!id) return 0;
  *semid = *id;
  return 1;
}

int VORNEBox3xxxWait(VORNEBoxHandle* h) { return SemStep(h, -1, kSrcWait); }

int VORNEBox3xxxSignal(VORNEBoxHandle* h) { return SemStep(h, 1, kSrcSignal); }
