// Whether the cluster package runs here and in what state the cluster is:
// role, cluster stack, safe mode, binding progress and cluster addresses.
#include <cstdio>
#include <cstdlib>

#include "ha/ha_internal.h"
#include "vlibc/conf.h"
#include "vlibc/errstate.h"
#include "vlibc/file.h"
#include "vlibc/proc.h"

namespace {

constexpr char kQuotedLine[] = "%s=\"%s\"\n";
constexpr int kBindingDone = 7;

int ProgressGet(const char* key, int* progress) {
  char value[1024];
  int rc = VLIBCFileGetKeyValue(HA_STATUS_FILE, key, value, sizeof value, 0);
  if (rc < 1) {
    if (progress) *progress = 0;
    return -1;
  }
  if (progress) *progress = static_cast<int>(std::strtol(value, nullptr, 10));
  return 0;
}

int ProgressSet(const char* key, int progress) {
  char value[16];
  std::snprintf(value, sizeof value, "%d", progress);
  return VLIBCFileSetKeyValue(HA_STATUS_FILE, key, value, kQuotedLine) == 1 ? 0 : -1;
}

}  // namespace

int HAIsRunning(void) {
  if (VLIBCFileIsFile(HA_RUNNING_MARKER)) return 1;
  if (VLIBCFileIsFile(HA_NOT_RUNNING_MARKER)) return 0;
  if (VLIBCFileCheckKeyValue(VLIBC_DEFAULTS_CONF, "support_ha", "yes", 0) == 1 &&
      VLIBCFileCheckKeyValue(VLIBC_LIVE_CONF, "runha", "yes", 0) == 1)
    return 1;
  (void)VLIBCFileTouch(HA_NOT_RUNNING_MARKER);
  return 0;
}

int HAIsRoleActive(void) { return HAIsRunning() && VLIBCFileIsFile(HA_ROLE_ACTIVE_MARKER) ? 1 : 0; }

int HAIsCorosyncAlive(void) { return VLIBCProcIsAliveByPidFile(HA_COROSYNC_PID); }

int HAIsPacemakerAlive(void) { return VLIBCProcIsAliveByPidFile(HA_PACEMAKER_PID); }

int HAIsClusterStackAlive(void) {
  int corosync = HAIsCorosyncAlive();
  int pacemaker = HAIsPacemakerAlive();
  if (corosync != pacemaker) HA_ERR("ERROR. corosync:%d. pcmk:%d.", corosync, pacemaker);
  return corosync && pacemaker ? 1 : 0;
}

HAClusterState HAClusterStateGet(void) {
  if (!HAIsRunning() || !HAIsClusterStackAlive()) return HA_CLUSTER_NONE;
  const int left = HANodeStateGet(HA_NODE_LEFT);
  const int right = HANodeStateGet(HA_NODE_RIGHT);
  if (left == HA_STATUS_STANDALONE || right == HA_STATUS_STANDALONE) return HA_CLUSTER_NONE;
  if (left == HA_STATUS_ONLINE && right == HA_STATUS_ONLINE) return HA_CLUSTER_BOTH_ONLINE;
  if (left == HA_STATUS_ERROR || right == HA_STATUS_ERROR) return HA_CLUSTER_NODE_ERROR;
  if ((left == HA_STATUS_ONLINE && right == HA_STATUS_NONE) ||
      (left == HA_STATUS_NONE && right == HA_STATUS_ONLINE))
    return HA_CLUSTER_ONE_NO_STATUS;
  return HA_CLUSTER_UP_OTHER;
}

HAClusterUp HAIsClusterUp(void) {
  switch (HAClusterStateGet()) {
    case HA_CLUSTER_BOTH_ONLINE:
    case HA_CLUSTER_UP_OTHER:
      return HA_CLUSTER_IS_UP;
    case HA_CLUSTER_ONE_NO_STATUS:
      return HA_CLUSTER_NO_PASSIVE;
    case HA_CLUSTER_NODE_ERROR:
    case HA_CLUSTER_NONE:
      break;
  }
  return HA_CLUSTER_IS_DOWN;
}

int HAIsSafeMode(void) {
  ha::PriorityBoost boost;
  return HAIsRunning() && VLIBCFileIsFile(HA_SAFEMODE_MARKER) ? 1 : 0;
}

int HABindingProgressGet(int* progress) {
  if (ProgressGet("BINDING", progress) == 0) return 0;
  HA_ERR("Failed to get binding progress " VLIBC_ERR_FMT, VLIBC_ERR_ARGS);
  return -1;
}

int HAUnbindingProgressGet(int* progress) {
  if (ProgressGet("UNBINDING", progress) == 0) return 0;
  HA_ERR("Failed to get unbinding progress " VLIBC_ERR_FMT, VLIBC_ERR_ARGS);
  return -1;
}

int HABindingProgressSet(int progress) {
  if (ProgressSet("BINDING", progress) == 0) return 0;
  HA_ERR("Failed to set binding progress " VLIBC_ERR_FMT, VLIBC_ERR_ARGS);
  return -1;
}

int HAUnbindingProgressSet(int progress) {
  if (ProgressSet("UNBINDING", progress) == 0) return 0;
  HA_ERR("Failed to set unbinding progress " VLIBC_ERR_FMT, VLIBC_ERR_ARGS);
  return -1;
}

int HAIsBinding(void) {
  if (VLIBCFileIsFile(HA_PASSIVE_BINDING_MARKER)) return 1;
  int progress = 0;
  return VLIBCFileIsFile(HA_STATUS_FILE) && HABindingProgressGet(&progress) == 0 &&
                 progress != kBindingDone
             ? 1
             : 0;
}

int HAIsClusterAddress(const char* address) {
  if (!address || !HAIsRunning()) return 0;
  return HAFileHasLine(HA_IP_LOCAL_FILE, address) || HAFileHasLine(HA_IP_REMOTE_FILE, address) ? 1
                                                                                               : 0;
}
