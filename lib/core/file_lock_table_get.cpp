#include <pthread.h>
#include <syslog.h>

#include <cerrno>

#include "platform/log.h"
#include "vlibc/lock.h"

namespace {

#define LOCK_FILE(name) VLIBC_LOCK_DIR "/" name

// Entries are taken in this order by every process, which keeps
// overlapping requests from deadlocking.
thread_local VLIBCFileLockEntry tlsLockTable[VLIBC_LOCK_TABLE_SIZE + 1] = {
    {nullptr, LOCK_FILE("lock_vorninfo"), 0x00000800, 0, 0},
    {nullptr, LOCK_FILE("lock_pw"), 0x00000010, 0, 0},
    {nullptr, LOCK_FILE("lock_gr"), 0x00000020, 0, 0},
    {nullptr, LOCK_FILE("lock_rc"), 0x00000080, 0, 0},
    {nullptr, LOCK_FILE("lock_host"), 0x00000100, 0, 0},
    {nullptr, LOCK_FILE("lock_smb"), 0x00000040, 0, 0},
    {nullptr, LOCK_FILE("lock_exports"), 0x00000200, 0, 0},
    {nullptr, LOCK_FILE("lock_nw"), 0x00000400, 0, 0},
    {nullptr, LOCK_FILE("lock_apple"), 0x00001000, 0, 0},
    {nullptr, LOCK_FILE("lock_snmp"), 0x00002000, 0, 0},
    {nullptr, LOCK_FILE("lock_win"), 0x00004000, 0, 0},
    {nullptr, LOCK_FILE("lock_tapebkp"), 0x00008000, 0, 0},
    {nullptr, LOCK_FILE("lock_connect"), 0x00010000, 0, 0},
    {nullptr, LOCK_FILE("lock_usbidmap"), 0x00020000, 0, 0},
    {nullptr, LOCK_FILE("lock_duseruid"), 0x00040000, 0, 0},
    {nullptr, LOCK_FILE("lock_dusergid"), 0x00080000, 0, 0},
    {nullptr, LOCK_FILE("lock_fstab"), 0x00100000, 0, 0},
    {nullptr, LOCK_FILE("lock_hotswap"), 0x00200000, 0, 0},
    {nullptr, LOCK_FILE("lock_space"), 0x00400000, 0, 0},
    {nullptr, LOCK_FILE("lock_ttys1"), 0x00800000, 0, 0},
    {nullptr, LOCK_FILE("lock_srvmgr"), 0x01000000, 0, 0},
    {nullptr, LOCK_FILE("lock_vornmount"), 0x02000000, 0, 0},
    {nullptr, LOCK_FILE("lock_lunbkptask"), 0x04000000, 0, 0},
    {nullptr, LOCK_FILE("lock_lunbkp_env"), 0x08000000, 0, 0},
    {nullptr, LOCK_FILE("lock_pkg"), 0x10000000, 0, 0},
    {nullptr, LOCK_FILE("lock_ftp_currlog"), 0x20000000, 0, 0},
    {nullptr, LOCK_FILE("lock_sshd_refernce"), 0x40000000, 0, 0},
    {nullptr, LOCK_FILE("lock_sftp_currlog"), 0x80000000, 0, 0},
    {nullptr, nullptr, 0, 0, 0},
};

// The child's copies of the lock descriptors share the parent's open file
// descriptions: closing them leaves the parent's locks alone, while keeping
// them would let an exec'd child hold a lock after the parent released it.
void CloseLockStreamsInChild() { VLIBCFileLockTableCloseAll(); }

// Registered on first use rather than from a static constructor: nothing
// refers to a constructor's object file, so a static link would drop it.
pthread_once_t forkHandlerOnce = PTHREAD_ONCE_INIT;

void RegisterForkHandler() {
  int rc = pthread_atfork(nullptr, nullptr, CloseLockStreamsInChild);
  if (rc != 0) {
    errno = rc;
    VXM_LOG_AT("file_lock_table_get", "Failed to register fork handler (%m)");
  }
}

}  // namespace

VLIBCFileLockEntry* VLIBCFileLockTableGet(void) {
  pthread_once(&forkHandlerOnce, RegisterForkHandler);
  return tlsLockTable;
}
