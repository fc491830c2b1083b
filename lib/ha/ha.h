// The cluster client library: whether the cluster package runs here and in
// what state the two-node cluster is, its configuration file, node status,
// the cluster manager's tools and the long-running operations on whole
// nodes, resource locks, the priority boost of the storage pages and the
// cluster's serial number.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdio>
#include <set>
#include <string>

#include "vlibc/szhash.h"

// ---- Utilities ---------------------------------------------------------

enum HAIfKind {
  HA_IF_ETH = 0,
  HA_IF_BOND = 1,
  HA_IF_OVS_ETH = 2,
  HA_IF_OVS_BOND = 3,
  HA_IF_NONE = 4,
};

struct HAIfIndex {
  int kind;
  int index;
};

#define HA_HOSTNAME_FILE_TMP "/tmp/.ha.hostname.original"
#define HA_HOSTNAME_FILE_VAR "/var/lib/ha/ha.hostname.original"
#define HA_HOSTNAME_SIZE 64

void HALog(int priority, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// Length written, or -1 when the text was cut (the buffer holds the cut
// text) or formatting failed.
int HASnprintf(char* buf, size_t size, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
// 0 set, 1 unset (out empty), -1 failure.
int HAGetEnv(const char* name, std::string* out);
// buf holds 64 bytes. 1 with the name, 0 empty, -1 failure. The name comes
// from the first host-name file that opens, without its line end, else
// from the system.
int HAGetHostname(char* buf);
std::string HAGetHostnameString(void);
// The system's host name up to the first dot; buf holds at least 64 bytes.
int HANetGetHostname(char* buf);
int HAIfKindGet(const char* name);
int HAIfParse(const char* name, HAIfIndex* out);
int HAFileHasLine(const char* path, const char* text);
// 0 with the first line (its line end kept when it fits) in buf and gone
// from the file; -1 with the file and buf unchanged.
int HAFilePopLine(const char* path, char* buf, size_t size);

// ---- Process priority ----------------------------------------------------

#define HA_PRIO_NOT_READ INT_MIN

int HACheckIfChangePriority(void);
int HAGetPriority(int* nice, int* ioprio, int* oomScoreAdj, int* oomAdj);
// The I/O priority is set as given: a value without a class restores the
// default class, it never becomes a raised one.
void HASetPriority(int nice, int ioprio, int oomScoreAdj, int oomAdj);

// ---- Resource locks ------------------------------------------------------

enum HAResourceLockType {
  HA_LOCK_SPACE = 0,
  HA_LOCK_HDINFOSET = 1,
  HA_LOCK_MDINFOSET = 2,
  HA_LOCK_IFINFOSET = 3,
  HA_LOCK_NODEINFOSET = 4,
  HA_LOCK_UPGRADE = 5,
  HA_LOCK_VORNLOG_SEND = 6,
  HA_LOCK_SPACE_CHECK_TASK = 7,
  HA_LOCK_LOAD_OVERVIEW = 8,
  HA_LOCK_LOAD_SPACE = 9,
  HA_LOCK_CRM_OPERATION = 10,
  HA_LOCK_DISK_INFO = 11,
  HA_LOCK_HB_OPERATION = 12,
  HA_LOCK_USER_ACTION_IMPACT_CONF = 13,
  HA_LOCK_HOTSPARE_CONF = 14,
  HA_LOCK_SWITCHOVER_CHECK = 15,
};

#define HA_LOCK_DIR "/tmp/ha/"

int HAResourceLock(FILE** handle, int type, int retries);
int HAResourceUnlock(FILE** handle);
int HAResourceLockIndex(int type);

// ---- Running, role and state ---------------------------------------------

#define HA_RUNNING_MARKER "/tmp/.ha.running"
#define HA_NOT_RUNNING_MARKER "/tmp/.ha.not.running"
#define HA_ROLE_ACTIVE_MARKER "/tmp/ha_role_active"
#define HA_COROSYNC_PID "/var/run/corosync.pid"
#define HA_PACEMAKER_PID "/var/run/pacemaker.pid"
#define HA_SAFEMODE_MARKER "/var/lib/ha/ha.safemode.info"
#define HA_STATUS_FILE "/tmp/.ha.status"
#define HA_PASSIVE_BINDING_MARKER "/tmp/.ha_passive_is_binding"
#define HA_IP_LOCAL_FILE "/var/lib/ha//ip.local"
#define HA_IP_REMOTE_FILE "/var/lib/ha//ip.remote"

enum HAClusterState {
  HA_CLUSTER_BOTH_ONLINE = 1,
  HA_CLUSTER_UP_OTHER = 2,
  HA_CLUSTER_NODE_ERROR = 3,
  HA_CLUSTER_NONE = 4,
  HA_CLUSTER_ONE_NO_STATUS = 5,
};

// The three answers of HAIsClusterUp.
enum HAClusterUp {
  HA_CLUSTER_IS_DOWN = -1,    // no cluster, or a node in error
  HA_CLUSTER_NO_PASSIVE = 0,  // one node up, the other without status
  HA_CLUSTER_IS_UP = 1,
};

int HAIsRunning(void);
int HAIsRoleActive(void);
int HAIsCorosyncAlive(void);
int HAIsPacemakerAlive(void);
int HAIsClusterStackAlive(void);
HAClusterState HAClusterStateGet(void);
HAClusterUp HAIsClusterUp(void);
int HAIsSafeMode(void);
int HABindingProgressGet(int* progress);
int HAUnbindingProgressGet(int* progress);
int HABindingProgressSet(int progress);
int HAUnbindingProgressSet(int progress);
int HAIsBinding(void);
int HAIsClusterAddress(const char* address);

// ---- Configuration ---------------------------------------------------------

#define HA_CONF_FILE "/usr/vorn/etc/packages/TwinGuard/ha.conf"
#define HA_CONF_PACKAGE_FILE "/var/packages/TwinGuard/target/etc/ha.conf"
#define HA_CONF_CACHE "/tmp/.ha.conf"
#define HA_CONF_INDEXES 12

enum HAConfType {
  HA_CONF_DRBD_IF = 0,
  HA_CONF_DRBD_IF_ORIGIN = 1,
  HA_CONF_DRBD_IP0 = 2,
  HA_CONF_DRBD_IP1 = 3,
  HA_CONF_DRBD_NETMASK = 4,
  HA_CONF_DRBD_BOND_MODE_ORIGIN = 5,
  HA_CONF_DRBD_MTU_ORIGIN = 6,
  HA_CONF_HOST0 = 7,
  HA_CONF_HOST1 = 8,
  HA_CONF_IP0 = 9,
  HA_CONF_IP1 = 10,
  HA_CONF_PING_SERV_IP = 11,
  HA_CONF_COROSYNC_KEY = 12,
  HA_CONF_SN = 13,
  HA_CONF_SN_CUSTOM = 14,
  HA_CONF_MODEL = 15,
  HA_CONF_UNIQUE = 16,
  HA_CONF_HOSTNAME = 17,
  HA_CONF_IF_MAIN = 18,
  HA_CONF_GATEWAY = 19,
  HA_CONF_BEGIN_TIME = 20,
  HA_CONF_IS_HYBRID = 21,
  HA_CONF_MODEL_GROUP = 22,
  HA_CONF_MODEL0 = 23,
  HA_CONF_MODEL1 = 24,
  HA_CONF_MAXDISKS0 = 25,
  HA_CONF_MAXDISKS1 = 26,
  HA_CONF_SN0 = 27,
  HA_CONF_SN1 = 28,
  HA_CONF_LAN_NUM = 29,
  HA_CONF_IF = 30,
  HA_CONF_IP = 31,
  HA_CONF_NETMASK = 32,
  HA_CONF_IF_ENABLED = 33,
  HA_CONF_BOND_IF = 34,
  HA_CONF_BOND_IP = 35,
  HA_CONF_BOND_NETMASK = 36,
  HA_CONF_BOND_IF_ENABLED = 37,
  HA_CONF_MAC = 38,
  HA_CONF_MAC0 = 39,
  HA_CONF_MAC1 = 40,
  HA_CONF_LOCAL_DRBD_IP = 41,
  HA_CONF_REMOTE_DRBD_IP = 42,
  HA_CONF_LOCAL_HOST = 43,
  HA_CONF_REMOTE_HOST = 44,
  HA_CONF_LOCAL_IP = 45,
  HA_CONF_REMOTE_IP = 46,
  HA_CONF_LOCAL_MAC = 47,
  HA_CONF_REMOTE_MAC = 48,
  HA_CONF_NONE = 49,
};

struct HAConfRecord {
  char drbd_if[16];
  char drbd_if_origin[16];
  char drbd_ip0[20];
  char drbd_ip1[20];
  char drbd_netmask[20];
  char drbd_bond_mode_origin[2];
  char drbd_mtu_origin[6];
  char host0[64];
  char host1[64];
  char ip0[20];
  char ip1[20];
  char ping_serv_ip[20];
  char corosync_key[10];
  char ha_sn[36];
  char ha_sn_custom[32];
  char ha_model[16];
  char ha_unique[64];
  char ha_hostname[64];
  char ha_if_main[16];
  char ha_gateway[20];
  char ha_if[HA_CONF_INDEXES][16];
  char ha_ip[HA_CONF_INDEXES][20];
  char ha_netmask[HA_CONF_INDEXES][20];
  char ha_if_enabled[HA_CONF_INDEXES][8];
  char ha_bond_if[HA_CONF_INDEXES][16];
  char ha_bond_ip[HA_CONF_INDEXES][20];
  char ha_bond_netmask[HA_CONF_INDEXES][20];
  char ha_bond_if_enabled[HA_CONF_INDEXES][8];
  char ha_mac_[HA_CONF_INDEXES][18];
  char mac0_[HA_CONF_INDEXES][18];
  char mac1_[HA_CONF_INDEXES][18];
  char begin_time[32];
  char is_hybrid[8];
  char model_group[16];
  char model0[64];
  char model1[64];
  char maxdisks0[4];
  char maxdisks1[4];
  char sn0[16];
  char sn1[16];
  char lan_num[8];
};

struct HAConfIfEntry {
  char name[16];
  char address[20];
  char netmask[20];
};

// The value is always returned zero-terminated, cut to size - 1.
int HAConfGet(int type, int idx, char* buf, int size);
// A value holding a line end is refused.
int HAConfSet(int type, int idx, const char* value);
int HAConfKeyName(int type, int idx, char* buf);
int HAConfTypeMap(int type, int* realType);
// 0 this machine is "host0", 1 it is "host1", -1 when it is neither or
// cannot be told.
int HAConfHostDirectionGet(void);
int HANodeTypeToConfType(int nodeType);
int HAConfFileRead(const char* path, const char* key, char* buf);
int HAConfLoad(HAConfRecord* record);
// Saving and resetting drop the cache, as writing a hash does.
int HAConfSave(const HAConfRecord* record);
int HAConfReset(void);
int HAConfHashSet(VLIBSzHash** pHash, int type, const char* value, int idx);
int HAConfHashWrite(VLIBSzHash* hash);
int HAConfHeartbeatIfGet(char* buf, int size);
int HAConfHostnameGet(char* buf, int size);
int HAConfHostnameSet(const char* hostname);
int HAConfNodeHostnameGet(char* buf, int size, int local);
int HAConfMainIfGet(char* buf, int size);
int HAConfIfInfoGet(int kind, const char* ifName, char* buf, int size);
int HAConfIfAddressGet(const char* ifName, char* address, int addressSize, char* netmask,
                       int netmaskSize, int* enabled);
int HAConfIfMacGet(unsigned idx, char* buf, int size);
int HAConfIfSet(const char* ifName, const char* address, const char* netmask, int enable);
int HAConfRemoteClean(void);
int HAConfEnabledIfList(HAConfIfEntry* entries, int length);

// ---- Node and cluster status ---------------------------------------------

#define HA_NODE_STATUS_FILE "/tmp/ha/ha_node_status"

enum HANodeType {
  HA_NODE_LOCAL = 1,
  HA_NODE_REMOTE = 2,
  HA_NODE_LEFT = 3,
  HA_NODE_RIGHT = 4,
};

enum HAStatus {
  HA_STATUS_UNKNOWN = 0,
  HA_STATUS_STANDALONE = 1,
  HA_STATUS_NONE = 2,
  HA_STATUS_ONLINE = 3,
  HA_STATUS_WARNING_ONLINE = 4,
  HA_STATUS_WARNING_OFFLINE = 5,
  HA_STATUS_OFFLINE = 6,
  HA_STATUS_ERROR = 7,
};

enum {
  HA_CRM_UNCLEAN = 0x02,
  HA_CRM_ONLINE = 0x04,
  HA_CRM_OFFLINE = 0x08,
  HA_CRM_STANDBY = 0x10,
  HA_CRM_ONFAIL = 0x20,
  HA_CRM_PENDING = 0x40,
};

enum HANodeResourceState {
  HA_RES_NONE = 0,
  HA_RES_ALL_STARTED = 1,
  HA_RES_SYNCED = 2,
  HA_RES_OTHER = 3,
  HA_RES_STARTING = 4,
  HA_RES_SAFE_MODE = 5,
};

const char* HAStatusName(int status);
int HANodeHostGet(int nodeType, char* buf, int size);
int HANodeStatusRead(const char* hostname);
int HANodeStateGet(int nodeType);
int HANodeResourceStateGet(int nodeType);
int HALocalNodeResourceStateGet(void);
int HANodeSyncLogPathGet(int nodeType, int kind, char* buf, int size);

// ---- Cluster manager tools -----------------------------------------------

#define HA_TOOL_DIR "/var/packages/TwinGuard/target/usr/bin/"
#define HA_CIBADMIN HA_TOOL_DIR "cibadmin"
#define HA_CRM_RESOURCE HA_TOOL_DIR "crm_resource"
#define HA_CRM HA_TOOL_DIR "crm"
#define HA_CRM_NODE HA_TOOL_DIR "crm_node"
#define HA_COROSYNC_OBJCTL HA_TOOL_DIR "corosync-objctl"
#define HA_OCF_ROOT "/var/packages/TwinGuard/target/lib/ocf/"
#define HA_IPADDR2_AGENT "/var/packages/TwinGuard/target/lib/ocf/resource.d/vornimax/IPaddr2"
#define HA_SKIP_HOSTNAME_FLAG "/tmp/ha/skip_change_ha_hostname"

enum HACrmRule {
  HA_RULE_SYNC_DONE = 0,
  HA_RULE_CONF_SYNC_DONE = 1,
  HA_RULE_SPACE_SYNC = 2,
  HA_RULE_SERV_FAIL = 3,
  HA_RULE_MEMSIZE = 4,
  HA_RULE_PING_SERVER = 5,
  HA_RULE_SB = 6,
  HA_RULE_VER_MISMATCH = 7,
  HA_RULE_TEMP = 8,
};

// True when a host name or id may enter an XPath, an XML text or a tool's
// argument: not empty, no quote, apostrophe, '<', '&' or '/', and no
// leading '-'.
bool HACrmNameIsSafe(const char* name);

int HAEnvSetup(void);
int HACrmRunUntil(const char* name, int (*check)(const char*), int expected,
                  const char* const argv[]);
// CIB queries answer 1 when cibadmin exits with 0, else 0 (a tool that
// cannot run included); HACibIsManaged answers the opposite.
int HACibIsManaged(const char* resource);
int HACibHasTargetRole(const char* resource);
int HACibHasLocation(const char* id);
int HACrmRuleIdGet(char* buf, int rule, const char* hostname);
int HACrmConstraintSet(int add, int nodeType, int rule);
int HACrmHasConstraint(int nodeType, int rule);
int HACrmNodeHasRule(int nodeType);
int HACrmConstraintsRemove(int nodeType);
int HACrmIsNodeExist(int nodeType);
int HACrmNodeHasFailedOp(int nodeType);
int HACibAdminEpochBump(void);
int HACrmResourceLocate(const char* hostname, const char* resource);
int HACrmResourceIsRunning(const char* resource);
int HACrmIPManagedSet(int managed);
int HACrmManageIP(void);
int HACrmUnmanageIP(void);
int HACrmIsIPUnmanaged(void);
int HAOcfIPaddr2Run(int stop);
int HACrmRestartIP(void);

// ---- Node operations -----------------------------------------------------
// They block for as long as the cluster takes (up to about 80 minutes);
// every wait goes through vxm::clock.

#define HA_STANDBY_FAILED_MARKER "/var/lib/ha/ha_standby_failed"

// Always 1: the node is online, cannot be named, or did not come back.
int HACrmNodeOnline(int nodeType);
// 1 when the node's resources have left it, else 0 (a time-out leaves
// HA_STANDBY_FAILED_MARKER "-<host>" behind).
int HACrmStandby(int nodeType);
int HACrmCleanState(void);
// 1 when the cluster's resources run on this node, else 0.
int HACrmWaitActive(void);
// Adds the member nodes' host names to `nodes` and answers their number;
// -1 (nothing added) when crm_node cannot be read to its successful end.
int HACrmNodeListGet(std::set<std::string>* nodes);
// Tells the remote node to leave, waits for it and removes its traces;
// 0, or -1 when it cannot be named or the message cannot be built. Its
// rule constraints are removed in every case.
int HAUnbindRemote(const char* reason);

// ---- Serial number -------------------------------------------------------

#define HA_KERNEL_SERIAL "/proc/sys/kernel/vorn_serial"
#define HA_KERNEL_CUSTOM_SERIAL "/proc/sys/kernel/vorn_custom_serial"

// 0 with the serial, zero-terminated; a serial that does not fit gives an
// all-zero buffer, 0 and the core error 0x0D00, which callers check.
int HAGetSN(int custom, char* buf, int size);
