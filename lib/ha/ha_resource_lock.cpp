// The cluster's resource locks: one lock file per kind of operation, tried
// once a second for as many tries as the caller gives.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "ha/ha_internal.h"
#include "platform/clock.h"
#include "platform/io.h"
#include "platform/sys.h"

namespace {

constexpr struct {
  int type;
  const char* path;
} kLocks[] = {
    {HA_LOCK_SPACE, HA_LOCK_DIR ".ha.space.lock"},
    {HA_LOCK_HDINFOSET, HA_LOCK_DIR ".ha.hdinfoset.lock"},
    {HA_LOCK_MDINFOSET, HA_LOCK_DIR ".ha.mdinfoset.lock"},
    {HA_LOCK_IFINFOSET, HA_LOCK_DIR ".ha.ifinfoset.lock"},
    {HA_LOCK_NODEINFOSET, HA_LOCK_DIR ".ha.nodeinfoset.lock"},
    {HA_LOCK_UPGRADE, HA_LOCK_DIR ".ha.upgrade.lock"},
    {HA_LOCK_VORNLOG_SEND, HA_LOCK_DIR ".ha.vornlog.send.lock"},
    {HA_LOCK_SPACE_CHECK_TASK, HA_LOCK_DIR ".ha.space.check.task.lock"},
    {HA_LOCK_LOAD_OVERVIEW, HA_LOCK_DIR ".ha.load_overview.lock"},
    {HA_LOCK_LOAD_SPACE, HA_LOCK_DIR ".ha.load_space.lock"},
    {HA_LOCK_CRM_OPERATION, HA_LOCK_DIR ".ha.crm_operation.lock"},
    {HA_LOCK_DISK_INFO, HA_LOCK_DIR ".ha.disk_info.lock"},
    {HA_LOCK_HB_OPERATION, HA_LOCK_DIR ".ha.hb_operation.lock"},
    {HA_LOCK_USER_ACTION_IMPACT_CONF, HA_LOCK_DIR ".ha.user_action_impact_conf.lock"},
    {HA_LOCK_HOTSPARE_CONF, HA_LOCK_DIR ".ha.hotspare_conf.lock"},
    {HA_LOCK_SWITCHOVER_CHECK, HA_LOCK_DIR ".ha.switchover.check.lock"},
};

}  // namespace

int HAResourceLockIndex(int type) {
  for (size_t i = 0; i < sizeof kLocks / sizeof kLocks[0]; ++i)
    if (kLocks[i].type == type) return static_cast<int>(i);
  return -1;
}

int HAResourceLock(FILE** handle, int type, int retries) {
  if (!handle) {
    HA_ERR("Error parameter");
    return -1;
  }
  *handle = nullptr;
  int row = HAResourceLockIndex(type);
  if (row < 0) {
    HA_ERR("Error file lock type : %d", type);
    return -1;
  }
  if (vxm::sys::mkdir(HA_LOCK_DIR, 0755) != 0 && errno != EEXIST)
    HA_ERR("mkdir failed %s", std::strerror(errno));
  const char* path = kLocks[row].path;
  // A link planted in place of the lock file is not followed, and a child
  // never inherits the lock.
  vxm::UniqueFd fd(vxm::sys::open(path, O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666));
  vxm::UniqueFile fp(fd ? ::fdopen(fd.get(), "w+") : nullptr);
  if (!fp) {
    HA_ERR("failed to fopen %s, errno=%m", path);
    return -1;
  }
  fd.release();
  for (int attempt = 0;; ++attempt) {
    if (::flock(fileno(fp.get()), LOCK_EX | LOCK_NB) == 0) {
      *handle = fp.release();
      return 0;
    }
    if (attempt >= retries) return -1;
    vxm::clock::SleepSeconds(1);
  }
}

int HAResourceUnlock(FILE** handle) {
  if (!handle || !*handle) return -1;
  vxm::UniqueFile fp(*handle);
  *handle = nullptr;
  if (::flock(fileno(fp.get()), LOCK_UN) != 0) HA_ERR("failed to unlock, errno=%m");
  return 0;
}
