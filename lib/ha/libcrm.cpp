// The cluster manager's tools: resources, constraints and the cluster
// address through crm, crm_node, cibadmin and crm_resource, and the
// long-running operations on whole nodes (online, standby, clean-up,
// unbinding).
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "core/command.h"
#include "ha/ha_internal.h"
#include "platform/clock.h"
#include "platform/sys.h"
#include "vlibc/errstate.h"
#include "vlibc/file.h"
#include "vlibc/str.h"
#include "vlibc/szlist.h"

namespace {

constexpr int kTextMax = 1024;
constexpr int kRunAttempts = 5;
constexpr int kLocateNoResource = 234;
constexpr VLIBCForkFlags kAgentFlags = 0xB3;
using Argv = std::vector<std::string>;

// 1 the tool exited with 0, else 0: a tool that did not run to an end of
// its own (missing tools and failed starts end with 255) matched nothing.
int Query(const Argv& argv, VLIBCForkFlags flags = VLIBC_FORK_NULL_STDIO) {
  vlibc::CommandResult r = vlibc::RunCommand(argv, flags);
  int code = r.exitCode();
  if (code < 0 || code == 255) HA_ERR("Failed to run %s", r.text.c_str());
  return code == 0 ? 1 : 0;
}

bool HostOf(int nodeType, char* host) {
  return HANodeHostGet(nodeType, host, HA_HOSTNAME_SIZE) == 1 && HACrmNameIsSafe(host);
}

struct CrmLock {
  FILE* fp = nullptr;
  CrmLock(const char* failMsg, const char* arg) {
    if (HAResourceLock(&fp, HA_LOCK_CRM_OPERATION, 10) != 0) {
      if (arg)
        HA_ERR("Failed to lock file for operating %s", arg);
      else
        HA_ERR("%s", failMsg);
    }
  }
  ~CrmLock() {
    if (fp) HAResourceUnlock(&fp);
  }
  CrmLock(const CrmLock&) = delete;
  CrmLock& operator=(const CrmLock&) = delete;
};

int RunUntil(const char* name, int (*check)(const char*), int expected, const Argv& argv) {
  std::vector<const char*> args;
  for (const auto& a : argv) args.push_back(a.c_str());
  args.push_back(nullptr);
  return HACrmRunUntil(name, check, expected, args.data());
}

bool Contains(const std::string& s, const char* piece) {
  return s.find(piece) != std::string::npos;
}

bool SetEnv(const char* name, const char* value) {
  if (::setenv(name, value, 1) == 0) return true;
  HA_ERR("%s", std::strerror(errno));
  return false;
}

}  // namespace

bool HACrmNameIsSafe(const char* name) {
  return name && *name && *name != '-' && !std::strpbrk(name, "\"'<&/");
}

int HAEnvSetup(void) {
  std::string path;
  if (HAGetEnv("PATH", &path) < 0) {
    HA_ERR("Failed to get env of PATH");
    return -1;
  }
  static constexpr const char* kFront[] = {"/var/packages/TwinGuard/target/sbin:",
                                           "/var/packages/TwinGuard/target/usr/bin:", "/usr/bin:"};
  const bool wasEmpty = path.empty();
  for (const char* piece : kFront)
    if (!Contains(path, piece)) path = piece + path;
  if (!Contains(path, ":/usr/local/bin")) {
    // The pieces end in a colon: an empty PATH needs no second one.
    if (wasEmpty) path.pop_back();
    path += ":/usr/local/bin";
  }
  if (!SetEnv("PATH", path.c_str())) return -1;
  return SetEnv("OCF_ROOT", HA_OCF_ROOT) ? 0 : -1;
}

int HACrmRunUntil(const char* name, int (*check)(const char*), int expected,
                  const char* const argv[]) {
  if (!name || !check || !argv || !argv[0]) {
    HA_ERR_EINVAL();
    return 0;
  }
  Argv args;
  for (const char* const* a = argv; *a; ++a) args.emplace_back(*a);
  for (int attempt = 1;; ++attempt) {
    (void)vlibc::RunCommand(args);
    if (check(name) == expected) return 1;
    if (attempt >= kRunAttempts) {
      HA_ERR("check %s timeout", name);
      return 0;
    }
    vxm::clock::SleepSeconds(3);
  }
}

int HACibIsManaged(const char* resource) {
  if (!HACrmNameIsSafe(resource)) return -1;
  char xpath[kTextMax];
  if (HASnprintf(xpath, sizeof xpath,
                 "//nvpair[@id=\"%s-meta_attributes-is-managed\" and @name=\"is-managed\" and "
                 "@value=\"false\"]",
                 resource) < 0)
    return -1;
  return !Query({HA_CIBADMIN, "-Ql", "--xpath", xpath});
}

int HACibHasTargetRole(const char* resource) {
  if (!HACrmNameIsSafe(resource)) return 0;
  char xpath[kTextMax];
  if (HASnprintf(xpath, sizeof xpath,
                 "//nvpair[@id=\"%s-meta_attributes-target-role\" and @name=\"target-role\"]",
                 resource) < 0)
    return 0;
  return Query({HA_CIBADMIN, "-Ql", "--xpath", xpath});
}

int HACibHasLocation(const char* id) {
  if (!HACrmNameIsSafe(id)) return 0;
  char xpath[kTextMax];
  if (HASnprintf(xpath, sizeof xpath, "//rsc_location[@id='%s']", id) < 0) return 0;
  return Query({HA_CIBADMIN, "-Ql", "--xpath", xpath}, VLIBC_FORK_TOOL);
}

int HACrmRuleIdGet(char* buf, int rule, const char* hostname) {
  static constexpr const char* kIds[] = {
      "RULE_SYNC_DONE", "RULE_CONF_SYNC_DONE", "RULE_SPACE_SYNC",
      "RULE_SERV_FAIL", "RULE_MEMSIZE",        "RULE_PING_SERVER",
      nullptr,          "RULE_VER_MISMATCH",   "RULE_TEMP"};
  if (!buf || rule < 0 || rule > HA_RULE_TEMP) return 0;
  if (rule == HA_RULE_SB) {
    if (!HACrmNameIsSafe(hostname)) return 0;
    return HASnprintf(buf, kTextMax, "RULE_SB_%s", hostname) < 0 ? 0 : 1;
  }
  return HASnprintf(buf, kTextMax, "%s", kIds[rule]) < 0 ? 0 : 1;
}

int HACrmConstraintSet(int add, int nodeType, int rule) {
  char host[HA_HOSTNAME_SIZE] = "";
  if ((add == 1 || rule == HA_RULE_SB) && !HostOf(nodeType, host)) {
    HA_ERR("Failed to get host name of node type %d", nodeType);
    return -1;
  }
  char id[kTextMax];
  if (!HACrmRuleIdGet(id, rule, host)) return -1;
  CrmLock lock("Failed to lock for setting constraint", nullptr);
  char text[kTextMax];
  if (add == 1) {
    if (HASnprintf(text, sizeof text,
                   "<configuration ><constraints ><rsc_location id=\"%s\" node=\"%s\" "
                   "rsc=\"DUMMY_START\" score=\"-INFINITY\"/></constraints></configuration>",
                   id, host) < 0)
      return 0;
    RunUntil(id, HACibHasLocation, 1, {HA_CIBADMIN, "--create", "-X", text});
    HA_INFO("Add constraint %s on node %s", id, host);
  } else {
    if (HASnprintf(text, sizeof text, "//rsc_location[@id='%s']", id) < 0) return 0;
    RunUntil(id, HACibHasLocation, 0, {HA_CIBADMIN, "--delete", "--xpath", text});
    HA_INFO("Remove constraint %s", id);
  }
  return 0;
}

int HACrmHasConstraint(int nodeType, int rule) {
  if (nodeType == HA_NODE_REMOTE && HAClusterStateGet() == HA_CLUSTER_ONE_NO_STATUS) return 0;
  char host[HA_HOSTNAME_SIZE];
  if (!HostOf(nodeType, host)) {
    HA_ERR("Failed to get host name of node type %d", nodeType);
    return 0;
  }
  char id[kTextMax], xpath[kTextMax];
  if (!HACrmRuleIdGet(id, rule, host)) return 0;
  if (HASnprintf(xpath, sizeof xpath, "//rsc_location[@id=\"%s\" and @node=\"%s\"]", id, host) < 0)
    return 0;
  return Query({HA_CIBADMIN, "--query", "--xpath", xpath});
}

int HACrmNodeHasRule(int nodeType) {
  char host[HA_HOSTNAME_SIZE];
  if (!HostOf(nodeType, host)) return 0;
  char id[kTextMax], xpath[kTextMax];
  if (HASnprintf(id, sizeof id, "RULE_SB_%s", host) < 0) {
    HA_ERR("Failed to prepare args");
    return 0;
  }
  if (HASnprintf(xpath, sizeof xpath,
                 "//rsc_location[(@id=\"RULE_SYNC_DONE\" or @id=\"RULE_CONF_SYNC_DONE\" or "
                 "@id=\"RULE_SPACE_SYNC\" or @id=\"RULE_SERV_FAIL\" or @id=\"RULE_MEMSIZE\" or "
                 "@id=\"RULE_PING_SERVER\" or @id=\"RULE_VER_MISMATCH\" or @id=\"RULE_TEMP\" or "
                 "@id=\"%s\") and (@node=\"%s\")]",
                 id, host) < 0) {
    HA_ERR("Failed to prepare command");
    return 0;
  }
  return Query({HA_CIBADMIN, "--query", "--local", "--xpath", xpath}, VLIBC_FORK_TOOL);
}

int HACrmConstraintsRemove(int nodeType) {
  HA_NOTICE("crm remove constraint: %d", nodeType);
  for (int rule = HA_RULE_SYNC_DONE; rule <= HA_RULE_TEMP; ++rule)
    (void)HACrmConstraintSet(0, nodeType, rule);
  return 0;
}

int HACrmIsNodeExist(int nodeType) {
  char host[HA_HOSTNAME_SIZE];
  if (!HostOf(nodeType, host)) return 0;
  HA_DEBUG("%s: %d", "HACrmIsNodeExist", nodeType);
  char xpath[kTextMax];
  if (HASnprintf(xpath, sizeof xpath, "//node[@id=\"%s\"]", host) < 0) {
    HA_ERR("Failed to prepare XPath for query");
    return 0;
  }
  HA_INFO("Query node existence with XPath: %s", xpath);
  return Query({HA_CIBADMIN, "--query", "--local", "--xpath", xpath});
}

int HACrmNodeHasFailedOp(int nodeType) {
  char host[HA_HOSTNAME_SIZE];
  if (!HostOf(nodeType, host)) return 0;
  char xpath[kTextMax];
  if (HASnprintf(xpath, sizeof xpath,
                 "//node_state[@id=\"%s\"]//nvpair[contains(@id,\"fail-count\")]", host) < 0) {
    HA_ERR("Failed to prepare XPath for query");
    return 0;
  }
  HA_INFO("Query failed operations with XPath: %s", xpath);
  return Query({HA_CIBADMIN, "--query", "--local", "--xpath", xpath});
}

int HACibAdminEpochBump(void) {
  return vlibc::RunCommand(
             {HA_CIBADMIN, "--modify", "--xml-text", "<cib admin_epoch=\"admin_epoch++\"/>"},
             VLIBC_FORK_TOOL)
      .exitCode();
}

int HACrmResourceLocate(const char* hostname, const char* resource) {
  if (!resource) {
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, "libcrm");
    return 0;
  }
  if (!HACrmNameIsSafe(resource) || (hostname && !HACrmNameIsSafe(hostname))) return 0;
  if (!HAIsClusterStackAlive()) return 0;
  std::set<std::string> nodes;
  vlibc::CommandReader reader({HA_CRM_RESOURCE, "--resource", resource, "--locate"});
  std::string line;
  while (reader.ReadLine(&line)) {
    size_t at = line.find(": ");
    if (at == std::string::npos) continue;
    std::string rest = line.substr(at + 2);
    std::string name = rest.substr(0, rest.find_first_of(" \t\r"));
    if (!name.empty()) nodes.insert(name);
  }
  const bool readError = reader.stream() && std::ferror(reader.stream());
  vlibc::CommandResult r = reader.Finish();
  const int code = r.exitCode();
  if (readError || code < 0 || (code != 0 && code != kLocateNoResource)) {
    HA_ERR("Failed to get resource location of %s", resource);
    return 0;
  }
  if (hostname) return nodes.count(hostname) ? 1 : 0;
  return nodes.empty() ? 0 : 1;
}

int HACrmResourceIsRunning(const char* resource) { return HACrmResourceLocate(nullptr, resource); }

int HACrmIPManagedSet(int managed) {
  CrmLock lock(nullptr, "IP");
  managed = managed ? 1 : 0;
  RunUntil("IP", HACibIsManaged, managed,
           {HA_CRM_RESOURCE, "--resource", "IP", "--set-parameter", "is-managed", "--meta",
            "--parameter-value", managed ? "true" : "false"});
  return 0;
}

int HACrmUnmanageIP(void) {
  HA_NOTICE("HA crm unmanage IP");
  return HACrmIPManagedSet(0);
}

int HACrmManageIP(void) {
  HA_NOTICE("HA crm manage IP");
  return HACrmIPManagedSet(1);
}

int HACrmIsIPUnmanaged(void) { return HACibIsManaged("IP") == 0 ? 1 : 0; }

int HAOcfIPaddr2Run(int stop) {
  std::string saved;
  int had = HAGetEnv("OCF_ROOT", &saved);
  if (had < 0) HA_WARN("Failed to get env of key [%s]", "OCF_ROOT");
  if (::setenv("OCF_ROOT", "/var/packages/TwinGuard/target/lib/ocf", 1) != 0) {
    HA_ERR("Failed to setenv [%s]", "OCF_ROOT");
    return 0;
  }
  const char* word = stop == 1 ? "stop" : "start";
  int rc = vlibc::RunCommand({HA_IPADDR2_AGENT, word}, kAgentFlags).exitCode();
  if (rc != 0) HA_ERR("Failed to %s IP, funcRet = %d", word, rc);
  if (had != 0) {
    if (::unsetenv("OCF_ROOT") != 0) HA_WARN("Failed to unsetenv %s", "OCF_ROOT");
  } else if (::setenv("OCF_ROOT", saved.c_str(), 1) != 0) {
    HA_WARN("Failed to setenv %s", "OCF_ROOT");
  }
  return rc == 0 ? 1 : 0;
}

int HACrmRestartIP(void) {
  int result = 0;
  if (VLIBCFileTouch(HA_SKIP_HOSTNAME_FLAG) != 0) {
    HA_ERR("Failed to stop ip");
    result = -1;
  } else {
    HACrmUnmanageIP();
    if (!HAOcfIPaddr2Run(1)) {
      HA_ERR("Failed to stop ip");
      result = -1;
    } else if (HAOcfIPaddr2Run(0)) {
      HACrmManageIP();
    } else {
      HA_ERR("Failed to start ip");
      result = -1;
    }
  }
  if (vxm::sys::unlink(HA_SKIP_HOSTNAME_FLAG) != 0)
    HA_WARN("Failed to remove flag [%s]", HA_SKIP_HOSTNAME_FLAG);
  return result;
}

// ---- Node operations -----------------------------------------------------

namespace {

constexpr int kStandbyChecks = 1202;
constexpr int kActiveChecks = 162;
constexpr int kActiveEndChecks = 12;
constexpr int kOnlineTries = 4;
constexpr int kUnbindChecks = 302;
constexpr int kUnbindNoticeEvery = 30;
constexpr int kRemoveAttempts = 12;
constexpr char kNodeIdFirst[] = "16907945";   // 169.254.1.1
constexpr char kNodeIdSecond[] = "33685161";  // 169.254.1.2

// Inside the loops only the state read afterwards counts, not the exit.
void Run(const Argv& argv, VLIBCForkFlags flags = VLIBC_FORK_NULL_STDIO) {
  (void)vlibc::RunCommand(argv, flags);
}

void CrmOnline(const char* host) { Run({HA_CRM, "node", "online", host}, VLIBC_FORK_TOOL); }

void CrmClearState(const char* host) {
  Run({HA_CRM, "-F", "node", "clearstate", host}, VLIBC_FORK_TOOL);
}

bool RunsOnAll(const char* host, std::initializer_list<const char*> resources) {
  for (const char* r : resources)
    if (HACrmResourceLocate(host, r) != 1) return false;
  return true;
}

bool RunsOnAny(const char* host, std::initializer_list<const char*> resources) {
  for (const char* r : resources)
    if (HACrmResourceLocate(host, r) == 1) return true;
  return false;
}

// 1 listed, 0 not listed, -1 when the list could not be read (logged).
int IsMember(const char* host) {
  std::set<std::string> nodes;
  if (HACrmNodeListGet(&nodes) < 0) {
    HA_ERR("Failed to get all locations");
    return -1;
  }
  return nodes.count(host) ? 1 : 0;
}

// Looks once a second while `there(check)` holds, at most 302 times;
// false when the looks ran out.
bool WhileRemote(const std::function<bool(int)>& there) {
  for (int check = 0; check < kUnbindChecks; ++check) {
    if (!there(check)) return true;
    if (check + 1 < kUnbindChecks) vxm::clock::SleepSeconds(1);
  }
  return false;
}

void WaitRemoteOffline(const char* host) {
  if (!WhileRemote([host](int check) {
        const int state = HANodeStateGet(HA_NODE_REMOTE);
        if (check % kUnbindNoticeEvery == 0)
          HA_NOTICE("waiting remote offline:%s:%d....", host, state);
        return state == HA_STATUS_ONLINE || state == HA_STATUS_WARNING_ONLINE;
      }))
    HA_ERR("Timed out on waiting remote offline: %s", host);
}

void WaitRemoteLost(const char* host) {
  if (!WhileRemote([host](int check) {
        if (check % kUnbindNoticeEvery == 0) HA_NOTICE("waiting remote lost:%s...", host);
        return IsMember(host) == 1;
      }))
    HA_ERR("Timed out on waiting remote lost: %s", host);
}

void RemoveRemoteOnce(const char* host, const char* nodeId) {
  Run({HA_CRM, "-F", "node", "fence", host});
  Run({HA_CRM, "-F", "node", "clearstate", host});
  Run({HA_CRM, "node", "delete", host});
  Run({HA_CRM_NODE, "-R", nodeId, "--force"});
  char text[kTextMax];
  if (HASnprintf(text, sizeof text, "<node uname=\"%s\"/>", host) >= 0)
    Run({HA_CIBADMIN, "--delete", "--obj_type", "nodes", "--crm_xml", text});
  if (HASnprintf(text, sizeof text, "<node_state uname=\"%s\"/>", host) >= 0)
    Run({HA_CIBADMIN, "--delete", "--obj_type", "status", "--crm_xml", text});
  if (HASnprintf(text, sizeof text, "runtime.totem.pg.mrp.srp.members.%s", host) >= 0)
    Run({HA_COROSYNC_OBJCTL, "-d", text});
}

// A list that cannot be read proves nothing, so only two lists in a row
// without the host end the removal.
void RemoveRemote(const char* host, const char* nodeId) {
  for (int attempt = 1;; ++attempt) {
    RemoveRemoteOnce(host, nodeId);
    if (IsMember(host) == 0) {
      vxm::clock::SleepSeconds(30);
      if (IsMember(host) == 0) return;
    }
    if (attempt == kRemoveAttempts) {
      HA_ERR("Timed out on waiting remote info deleted: %s", host);
      return;
    }
    vxm::clock::SleepSeconds(30);
  }
}

int Unbind(const char* reason) {
  char host[HA_HOSTNAME_SIZE] = "";
  if (HAConfGet(HA_CONF_REMOTE_HOST, 0, host, sizeof host) != 0) {
    HA_ERR("Failed to get remote hostname");
    return -1;
  }
  if (!host[0]) {
    HA_WARN("No remote already");
    return -1;
  }
  if (!HACrmNameIsSafe(host)) {
    HA_ERR("Failed to get remote hostname");
    return -1;
  }
  char message[kTextMax];
  if (!reason || HASnprintf(message, sizeof message, "UNBIND  %s", reason) < 0) {
    HA_ERR("Failed to prepare ais msg [%s]", reason ? reason : "");
    return -1;
  }
  char heartbeat[20] = "";
  if (HAConfGet(HA_CONF_REMOTE_DRBD_IP, 0, heartbeat, sizeof heartbeat) != 0) {
    HA_ERR("Failed to get remote heartbeat ip");
    return -1;
  }
  const char* nodeId = std::strcmp(heartbeat, "169.254.1.1") == 0 ? kNodeIdFirst : kNodeIdSecond;
  Run({HA_CRM_NODE, "--node", host, "--mesg", message});
  WaitRemoteOffline(host);
  WaitRemoteLost(host);
  RemoveRemote(host, nodeId);
  return 0;
}

}  // namespace

int HACrmNodeOnline(int nodeType) {
  char host[HA_HOSTNAME_SIZE];
  if (!HostOf(nodeType, host)) return 1;
  int state = HANodeStateGet(nodeType);
  if (state < HA_STATUS_WARNING_ONLINE) {
    HA_DEBUG("Remote node is online");
    return 1;
  }
  CrmClearState(host);
  CrmOnline(host);
  int tries = 0;
  for (;;) {
    state = HANodeStateGet(nodeType);
    if (state == HA_STATUS_ONLINE) {
      // Online must hold for a while: a node can drop right back.
      vxm::clock::SleepSeconds(10);
      state = HANodeStateGet(nodeType);
      if (state == HA_STATUS_ONLINE) return 1;
      HA_NOTICE("node online retry: %d", tries);
      if (tries == kOnlineTries - 1) {
        CrmOnline(host);
        tries = kOnlineTries;
        vxm::clock::SleepSeconds(10);
        CrmOnline(host);
        continue;
      }
    } else if (state < HA_STATUS_ONLINE) {
      return 1;
    }
    if (tries == kOnlineTries) {
      HA_ERR("node online timeout: %d", state);
      return 1;
    }
    ++tries;
    vxm::clock::SleepSeconds(10);
    CrmOnline(host);
  }
}

int HACrmStandby(int nodeType) {
  char host[HA_HOSTNAME_SIZE];
  if (!HostOf(nodeType, host)) return 0;
  HA_DEBUG("%s %d", "HACrmStandby", nodeType);
  const Argv standby = {HA_CRM, "node", "standby", host};
  Run(standby, VLIBC_FORK_TOOL);
  for (int check = 1;; ++check) {
    if (!RunsOnAny(host, {"DUMMY_START", "CHECKPOINT_LAST", "CONF_SYNC", "DRBD", "INFO_SET"})) {
      if (HACrmNodeHasFailedOp(HA_NODE_LOCAL) == 1) {
        HA_ERR("Local has failed CRM operation");
        return 0;
      }
      return 1;
    }
    if (check == kStandbyChecks) {
      // The host passed the name check: the marker stays in its folder.
      char marker[kTextMax];
      if (HASnprintf(marker, sizeof marker, "%s-%s", HA_STANDBY_FAILED_MARKER, host) >= 0)
        (void)VLIBCFileTouch(marker);
      HA_ERR("crm standby timeout (host: %s)", host);
      CrmClearState(host);
      return 0;
    }
    Run(standby, VLIBC_FORK_TOOL);
    vxm::clock::SleepSeconds(1);
  }
}

int HACrmCleanState(void) {
  CrmLock lock("Failed to lock for clean state", nullptr);
  for (const char* id : {"cli-standby-DUMMY_START", "cli-prefer-DUMMY_START"})
    RunUntil(id, HACibHasLocation, 0, {HA_CRM, "configure", "delete", id});
  for (const char* r : {"INFO_SET", "CONF_SYNC", "CHECKPOINT_LAST", "DRBD"})
    RunUntil(r, HACibHasTargetRole, 0,
             {HA_CRM_RESOURCE, "--resource", r, "--delete-parameter", "target-role", "--meta"});
  RunUntil("DRBD", HACibIsManaged, 1,
           {HA_CRM_RESOURCE, "--resource", "DRBD", "--delete-parameter", "is-managed", "--meta"});
  return 0;
}

int HACrmWaitActive(void) {
  char host[HA_HOSTNAME_SIZE] = "";
  if (HAConfGet(HA_CONF_LOCAL_HOST, 0, host, sizeof host) != 0 || !HACrmNameIsSafe(host)) {
    HA_ERR("Failed to get local hostname");
    return 0;
  }
  for (int check = 1;; ++check) {
    if (HACrmResourceIsRunning("DUMMY_END")) break;
    if (HACrmNodeHasFailedOp(HA_NODE_LOCAL) == 1) {
      HA_ERR("Local has failed operation");
      return 0;
    }
    if (check == kActiveChecks) {
      HA_ERR("Timed out on checking %s", "DUMMY_END");
      break;
    }
    vxm::clock::SleepSeconds(30);
  }
  if (HACrmResourceLocate(host, "DUMMY_END") == 1) return 1;
  for (int check = 1;; ++check) {
    if (RunsOnAll(host, {"CONF_SYNC", "INFO_SET", "CHECKPOINT_LAST", "DRBD"})) return 1;
    if (HACrmNodeHasFailedOp(HA_NODE_LOCAL) == 1) {
      HA_ERR("Local has failed operation");
      return 0;
    }
    if (check == kActiveEndChecks) {
      HA_ERR("Timed out on checking all end, try to online again");
      HACrmNodeOnline(HA_NODE_LOCAL);
      return 0;
    }
    vxm::clock::SleepSeconds(30);
  }
}

int HACrmNodeListGet(std::set<std::string>* nodes) {
  if (!nodes) {
    HA_ERR_EINVAL();
    return -1;
  }
  std::set<std::string> found;
  vlibc::CommandReader reader({HA_CRM_NODE, "--list"});
  std::string line;
  while (reader.ReadLine(&line)) {
    vlibc::SzList fields;
    if (VLIBCStrTok(line.c_str(), " \t\r\n", fields.addr()) != 3) continue;
    const char* name = fields[1];
    const char* state = fields[2];
    if (!name || !*name || !state || !*state || std::strcmp(state, "lost") == 0) continue;
    found.insert(name);
  }
  const bool readError = reader.stream() && std::ferror(reader.stream());
  if (readError || !reader.Finish().ok()) return -1;
  nodes->insert(found.begin(), found.end());
  return static_cast<int>(found.size());
}

int HAUnbindRemote(const char* reason) {
  HA_WARN("HAUnbindRemote");
  const int result = Unbind(reason);
  (void)HACrmConstraintsRemove(HA_NODE_REMOTE);
  return result;
}
