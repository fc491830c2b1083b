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

// Logs the text at priority as the calling program (user facility); no code.
void HALog(int priority, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// Length written, or -1 when the text was cut (the buffer holds the cut
// text) or formatting failed; no code.
int HASnprintf(char* buf, size_t size, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
// 0 set, 1 unset (out empty), -1 (logged, no code) for a bad argument or a
// value of 4096 bytes or more.
int HAGetEnv(const char* name, std::string* out);
// buf holds 64 bytes. 1 with the name, 0 empty, -1 failure (logged; NULL
// without a code, else HANetGetHostname's). The name comes from the first
// host-name file that opens, without its line end, else from the system.
int HAGetHostname(char* buf);
// HAGetHostname's name, "" when it gives none (logged).
std::string HAGetHostnameString(void);
// The system's host name up to the first dot; buf holds at least 64 bytes.
// 1 with the name, 0 empty, -1 with 0x0D00, 0x0400 (the host-name lock) or
// 0x8100.
int HANetGetHostname(char* buf);
// HA_IF_* of the name's prefix, HA_IF_NONE for another (and with 0x0D00 for NULL).
int HAIfKindGet(const char* name);
// 0 with the kind and number of an interface name; -1 with 0x0D00, 0xD900 (no known prefix) or,
// without a number, logged without a code.
int HAIfParse(const char* name, HAIfIndex* out);
// 1 when a line of the file, trimmed, equals text; else 0 (no file too). No code.
int HAFileHasLine(const char* path, const char* text);
// 0 with the first line (its line end kept when it fits) in buf and gone
// from the file (an empty file leaves buf alone), which is a new one, also
// when it was empty: mode 0600, the caller's, not synced. -1 with the file
// and buf unchanged: logged for a bad argument, no code when the file does
// not open, else 0x0900, 0x0A00, 0x0B00 or 0x2800.
int HAFilePopLine(const char* path, char* buf, size_t size);

// ---- Process priority ----------------------------------------------------

#define HA_PRIO_NOT_READ INT_MIN

// 1 when the cluster runs and this program is a storage page, else 0 (failures logged). No code.
int HACheckIfChangePriority(void);
// 1 with nice, I/O priority and oom_score_adj (else oom_adj); 0 with 0x0D00 or 0x0A00.
int HAGetPriority(int* nice, int* ioprio, int* oomScoreAdj, int* oomAdj);
// The I/O priority is set as given: a value without a class restores the
// default class, it never becomes a raised one. oom_score_adj is written,
// else oom_adj; neither sets 0x0B00 (0x0D00 marks one given as not read).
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

// 0 with *handle the type's lock file (created, emptied) locked exclusively, tried retries more
// times a second apart; -1 with *handle NULL (logged, but for a time-out). No code.
int HAResourceLock(FILE** handle, int type, int retries);
// Unlocks (failure logged) and closes *handle, clearing it; 0, or -1 without one. No code.
int HAResourceUnlock(FILE** handle);
// The type's row of the lock table, or -1; no code.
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

// 1 by /tmp/.ha.running, 0 by /tmp/.ha.not.running; else 1 when "support_ha" and "runha" are
// yes, or 0 with the not-running marker made. No code of its own.
int HAIsRunning(void);
// 1 when running with /tmp/ha_role_active, else 0.
int HAIsRoleActive(void);
// 1 when the pid file's process lives, else 0 with VLIBCProcIsAliveByPidFile's code.
int HAIsCorosyncAlive(void);
// The same for pacemaker.
int HAIsPacemakerAlive(void);
// 1 when both live, else 0 (one without the other logged).
int HAIsClusterStackAlive(void);
// NONE when not running, without the stack or with a standalone node; then BOTH_ONLINE,
// NODE_ERROR, ONE_NO_STATUS (online and none), else UP_OTHER. No code.
HAClusterState HAClusterStateGet(void);
// IS_UP for BOTH_ONLINE or UP_OTHER, NO_PASSIVE for ONE_NO_STATUS, else IS_DOWN. No code.
HAClusterUp HAIsClusterUp(void);
// 1 when running with the safe-mode marker, else 0.
int HAIsSafeMode(void);
// 0 with "BINDING" of the status file in *progress (NULL allowed); -1 with it 0, logged with the
// reader's code.
int HABindingProgressGet(int* progress);
// The same for "UNBINDING".
int HAUnbindingProgressGet(int* progress);
// Writes BINDING="<progress>" to the status file; 0, or -1 logged with the writer's code.
int HABindingProgressSet(int progress);
// The same for "UNBINDING".
int HAUnbindingProgressSet(int progress);
// 1 with the passive-binding marker or a binding progress read short of its end, else 0.
int HAIsBinding(void);
// 1 when running and address is a line of the local or remote address file, else 0. No code.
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

// The value is always returned zero-terminated, cut to size - 1. 0 with the
// value (a local or remote type mapped by the host direction) from the cache
// or the file (then cached, the corosync key apart); -1 (a bad argument or
// type logged) with no code of its own.
int HAConfGet(int type, int idx, char* buf, int size);
// A value holding a line end is refused. Writes the file and the cache; 0,
// or -1, logged, with the writer's code.
int HAConfSet(int type, int idx, const char* value);
// 1 with the type's key (an indexed one with idx) in buf of 32 bytes; 0 logged for a bad type or
// index. No code.
int HAConfKeyName(int type, int idx, char* buf);
// 1 with the real type (local and remote ones by the host direction); 0 logged. No code.
int HAConfTypeMap(int type, int* realType);
// 0 this machine is "host0", 1 it is "host1", -1 when it is neither or
// cannot be told (logged, no code of its own).
int HAConfHostDirectionGet(void);
// The host type of a node type, HA_CONF_NONE for another; no code.
int HANodeTypeToConfType(int nodeType);
// 1 with the key's value in buf of 1024 bytes; 0 without one: no code, no log for a missing key;
// logged for a bad argument, with 0x0200, or for a value of 1024 bytes or more (no code); else
// with the reader's code.
int HAConfFileRead(const char* path, const char* key, char* buf);
// Fills the record from the file, each value cut to its field; 0 when any key was found, else -1
// (missing keys logged). No code of its own.
int HAConfLoad(HAConfRecord* record);
// Writes every field but the corosync key. Saving and resetting drop the
// cache, as writing a hash does; each gives 0, or -1, logged, with the
// reader's or writer's code.
int HAConfSave(const HAConfRecord* record);
// Copies the package's file over the configuration when there is one, else empties every value.
int HAConfReset(void);
// Puts the type's key (an indexed one with idx) and value in the hash; 0, or -1 logged (0x0200
// when the hash cannot grow).
int HAConfHashSet(VLIBSzHash** pHash, int type, const char* value, int idx);
// Writes the hash's pairs to the file; 0, or -1 logged with the writer's code.
int HAConfHashWrite(VLIBSzHash* hash);
// The heartbeat interface ("drbd_if"), as HAConfGet.
int HAConfHeartbeatIfGet(char* buf, int size);
// "ha_hostname", as HAConfGet.
int HAConfHostnameGet(char* buf, int size);
// "ha_hostname", as HAConfSet.
int HAConfHostnameSet(const char* hostname);
// size at least 64: the local or remote host while the cluster runs, else the system's name; 0,
// or -1 logged: 0x0D00 for NULL, HAConfGet's or the host-name code, none for a short buffer.
int HAConfNodeHostnameGet(char* buf, int size, int local);
// "ha_if_main" while the cluster runs, as HAConfGet; -1 also when it does not, or for a bad
// argument (logged). No code of its own.
int HAConfMainIfGet(char* buf, int size);
// Field kind (0 name, 1 address, 2 netmask, 3 enabled) of the interface's entry, as HAConfGet; -1
// also for a bad argument (logged) or with HAIfParse's code.
int HAConfIfInfoGet(int kind, const char* ifName, char* buf, int size);
// 0 with the address, netmask and enabled flag of the interface while the cluster runs; -1, logged
// but when it does not, with HAIfParse's or HAConfGet's code.
int HAConfIfAddressGet(const char* ifName, char* address, int addressSize, char* netmask,
                       int netmaskSize, int* enabled);
// "ha_mac_<idx>" while the cluster runs, else (or missing) ovs_eth<idx>'s hardware address; 0, or
// -1: logged with 0x0D00 for NULL or a size below 1, logged for an interface that cannot be
// asked, unlogged without a code when no socket opens.
int HAConfIfMacGet(unsigned idx, char* buf, int size);
// While the cluster runs sets the interface's entry (name, address, netmask with enable 1, and
// its flag; failures logged), then restarts the address; 0, or -1 logged. No code of its own.
int HAConfIfSet(const char* ifName, const char* address, const char* netmask, int enable);
// Clears "is_hybrid" (false) and the remote host, address and MACs; 0, or -1 logged at the first
// failure.
int HAConfRemoteClean(void);
// Fills entries (length must be 12) with the enabled interfaces, plain then bond per index; their
// number, or -1 logged for a bad argument. No code.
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

// The status's word, "unknown" for another; no code.
const char* HAStatusName(int status);
// 1 with the node's host name from the configuration; 0 for a bad node type or none (logged). No
// code of its own.
int HANodeHostGet(int nodeType, char* buf, int size);
// HA_CRM_* bits of the host's line in the node status file; 0 when absent, unreadable or NULL
// (logged). No code.
int HANodeStatusRead(const char* hostname);
// The node's HAStatus: STANDALONE (local, left) or NONE while the cluster or its stack is down,
// NONE without a host, else from its bits; UNKNOWN for type 0 or a node not placed. No code.
int HANodeStateGet(int nodeType);
// For the local or remote node of a running cluster: SAFE_MODE, ALL_STARTED, STARTING, SYNCED or
// OTHER; NONE otherwise or when the node is not online. No code.
int HANodeResourceStateGet(int nodeType);
// HANodeResourceStateGet of the local node.
int HALocalNodeResourceStateGet(void);
// The node's sync log (kind 0 "vornha_", 1 "vornlogset_" + left or right); 0, or -1, logged but
// for no buffer or a cut path, when the cluster is down or the node or kind is bad. No code.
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

// Puts the cluster's tool folders before PATH and /usr/local/bin after it, sets OCF_ROOT; 0, or -1
// logged. No code.
int HAEnvSetup(void);
// Runs argv until check(name) gives expected, at most 5 times 3 s apart; 1, or 0 after the last
// (logged) or for a bad argument (logged). No code.
int HACrmRunUntil(const char* name, int (*check)(const char*), int expected,
                  const char* const argv[]);
// CIB queries run cibadmin and answer 1 yes, 0 no. A cibadmin that cannot
// run (missing, does not start, killed) is logged and reads as 0, for
// HACibIsManaged as 1. They set no code.

// 1 unless the resource's is-managed is "false"; -1 for an unsafe name or one too long for the
// XPath.
int HACibIsManaged(const char* resource);
// 1 when the resource has a target-role; 0 also for an unsafe name or one too long for the XPath.
int HACibHasTargetRole(const char* resource);
// 1 when a location constraint of that id exists; 0 also for an unsafe id or one too long for the
// XPath.
int HACibHasLocation(const char* id);
// 1 with the rule's constraint id (RULE_SB_<host> for HA_RULE_SB) in buf of 1024 bytes; 0 for a
// NULL buf, a bad rule, an unsafe host or an id that does not fit. No code.
int HACrmRuleIdGet(char* buf, int rule, const char* hostname);
// Adds (add 1) or removes the node's rule constraint under the crm lock and waits for it; 0 (a
// time-out too), -1 without the node's host (logged) or the rule id. No code.
int HACrmConstraintSet(int add, int nodeType, int rule);
// A CIB query: the rule's constraint on the node; 0 without a host (logged) or for the remote node
// while it has no status.
int HACrmHasConstraint(int nodeType, int rule);
// A CIB query: any rule constraint on the node; 0 without a host.
int HACrmNodeHasRule(int nodeType);
// Removes every rule constraint of the node; always 0.
int HACrmConstraintsRemove(int nodeType);
// A CIB query: the CIB has the node; 0 without a host.
int HACrmIsNodeExist(int nodeType);
// A CIB query: a fail count on the node; 0 without a host.
int HACrmNodeHasFailedOp(int nodeType);
// cibadmin's exit code when it bumps the admin epoch, -1 when it did not exit; no code.
int HACibAdminEpochBump(void);
// 1 when crm_resource places the resource on hostname (NULL: anywhere), else 0 (unsafe name, no
// stack, a failed tool logged); 0x0D00 for a NULL resource.
int HACrmResourceLocate(const char* hostname, const char* resource);
// HACrmResourceLocate without a host.
int HACrmResourceIsRunning(const char* resource);
// Sets the address's is-managed under the crm lock and waits for it; always 0.
int HACrmIPManagedSet(int managed);
// HACrmIPManagedSet(1), logged.
int HACrmManageIP(void);
// HACrmIPManagedSet(0), logged.
int HACrmUnmanageIP(void);
// 1 when HACibIsManaged("IP") answers 0, else 0.
int HACrmIsIPUnmanaged(void);
// Runs the address agent's stop (stop 1) or start with OCF_ROOT set, then restores it; 1 when it
// exits 0, else 0 (logged). No code.
int HAOcfIPaddr2Run(int stop);
// Stops and starts the address, unmanaged meanwhile, under the skip-hostname flag file; 0, or -1
// logged (it then stays unmanaged). No code.
int HACrmRestartIP(void);

// ---- Node operations -----------------------------------------------------
// They block for as long as the cluster takes (up to about 80 minutes);
// every wait goes through vxm::clock.

#define HA_STANDBY_FAILED_MARKER "/var/lib/ha/ha_standby_failed"

// Always 1: the node is online, cannot be named, or did not come back. No
// code.
int HACrmNodeOnline(int nodeType);
// 1 when the node's resources have left it, else 0 (a time-out leaves
// HA_STANDBY_FAILED_MARKER "-<host>" behind); 0 also without a host or
// after a failed local operation. No code.
int HACrmStandby(int nodeType);
// Removes the standby and prefer constraints and the target roles and lets DRBD be managed, each
// waited for, under the crm lock; always 0.
int HACrmCleanState(void);
// 1 when the cluster's resources run on this node, else 0 (no local host,
// a failed operation or a time-out; logged). No code.
int HACrmWaitActive(void);
// Adds the member nodes' host names to `nodes` and answers their number;
// -1 (nothing added) when crm_node cannot be read to its successful end,
// or for NULL (logged). No code.
int HACrmNodeListGet(std::set<std::string>* nodes);
// Tells the remote node to leave, waits for it and removes its traces;
// 0, or -1 (logged) when it cannot be named or the message cannot be
// built. Its rule constraints are removed in every case. No code.
int HAUnbindRemote(const char* reason);

// ---- Serial number -------------------------------------------------------

#define HA_KERNEL_SERIAL "/proc/sys/kernel/vorn_serial"
#define HA_KERNEL_CUSTOM_SERIAL "/proc/sys/kernel/vorn_custom_serial"

// 0 with the configuration's serial (cut to size - 1), else the kernel's;
// a kernel serial that does not fit gives an all-zero buffer, 0 and the
// core error 0x0D00, which callers check. -1 (logged, no code) for a bad
// argument or when neither gives one.
int HAGetSN(int custom, char* buf, int size);
