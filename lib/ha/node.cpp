// The two nodes: their host names, the status file of a node, the state of
// a node and of its resources, and the paths of the synchronisation logs.
#include <cstring>
#include <map>
#include <string>

#include "core/file_regular.h"
#include "ha/ha_internal.h"
#include "platform/io.h"
#include "platform/sys.h"

namespace {

constexpr struct {
  const char* word;
  int bit;
} kWords[] = {{"UNCLEAN", HA_CRM_UNCLEAN}, {"ONLINE", HA_CRM_ONLINE}, {"OFFLINE", HA_CRM_OFFLINE},
              {"STANDBY", HA_CRM_STANDBY}, {"ONFAIL", HA_CRM_ONFAIL}, {"PENDING", HA_CRM_PENDING}};

bool ReadLine(FILE* fp, std::string* line) {
  line->clear();
  int c;
  while ((c = std::fgetc(fp)) != EOF) {
    if (c == '\n') return true;
    line->push_back(static_cast<char>(c));
  }
  return !line->empty();
}

struct Hosts {
  char self[HA_HOSTNAME_SIZE] = "";
  char host0[HA_HOSTNAME_SIZE] = "";
  char host1[HA_HOSTNAME_SIZE] = "";
  bool selfOk = false;
};

Hosts ReadHosts() {
  Hosts h;
  h.selfOk = HAGetHostname(h.self) >= 1;
  if (!h.selfOk) {
    HA_ERR("Failed to get host name");
    h.self[0] = '\0';
  }
  if (HAConfGet(HA_CONF_HOST0, 0, h.host0, sizeof h.host0) != 0) h.host0[0] = '\0';
  if (HAConfGet(HA_CONF_HOST1, 0, h.host1, sizeof h.host1) != 0) h.host1[0] = '\0';
  return h;
}

// 0 left, 1 right, -1 when the node type names neither or this machine
// is not one of the two.
int Side(int nodeType, const Hosts& h) {
  if (nodeType == HA_NODE_LEFT) return 0;
  if (nodeType == HA_NODE_RIGHT) return 1;
  if (nodeType != HA_NODE_LOCAL && nodeType != HA_NODE_REMOTE) return -1;
  int local = -1;
  if (h.self[0] && std::strncmp(h.self, h.host0, HA_HOSTNAME_SIZE) == 0)
    local = 0;
  else if (h.self[0] && std::strncmp(h.self, h.host1, HA_HOSTNAME_SIZE) == 0)
    local = 1;
  if (local < 0) return -1;
  return nodeType == HA_NODE_LOCAL ? local : 1 - local;
}

}  // namespace

const char* HAStatusName(int status) {
  switch (status) {
    case HA_STATUS_STANDALONE:
      return "standalone";
    case HA_STATUS_NONE:
      return "none";
    case HA_STATUS_ONLINE:
      return "online";
    case HA_STATUS_WARNING_ONLINE:
      return "warning_online";
    case HA_STATUS_WARNING_OFFLINE:
      return "warning_offline";
    case HA_STATUS_OFFLINE:
      return "offline";
    case HA_STATUS_ERROR:
      return "error";
    default:
      return "unknown";
  }
}

int HANodeHostGet(int nodeType, char* buf, int size) {
  int type = HANodeTypeToConfType(nodeType);
  if (type == HA_CONF_NONE) {
    HA_ERR_EINVAL();
    return 0;
  }
  if (HAConfGet(type, 0, buf, size) != 0 || !buf[0]) {
    HA_DEBUG("Failed to get host");
    return 0;
  }
  return 1;
}

int HANodeStatusRead(const char* hostname) {
  std::map<std::string, int> nodes;
  vxm::UniqueFile fp(vlibc::file::OpenRegularStream(HA_NODE_STATUS_FILE));
  if (!fp) {
    HA_ERR("Failed to open /tmp/ha/ha_node_status: %m");
  } else {
    std::string line;
    while (ReadLine(fp.get(), &line)) {
      size_t colon = line.find(':');
      if (colon == std::string::npos) continue;
      std::string words = line.substr(colon + 1);
      int bits = 0;
      for (const auto& w : kWords)
        if (words.find(w.word) != std::string::npos) bits |= w.bit;
      nodes[line.substr(0, colon)] = bits;
    }
  }
  if (!hostname) {
    HA_ERR_EINVAL();
    return 0;
  }
  auto it = nodes.find(hostname);
  return it == nodes.end() ? 0 : it->second;
}

int HANodeStateGet(int nodeType) {
  if (nodeType == 0) return HA_STATUS_UNKNOWN;
  if (!HAIsRunning() || !HAIsClusterStackAlive())
    return nodeType == HA_NODE_LOCAL || nodeType == HA_NODE_LEFT ? HA_STATUS_STANDALONE
                                                                 : HA_STATUS_NONE;
  if (nodeType > HA_NODE_RIGHT || nodeType < 0) return HA_STATUS_UNKNOWN;
  Hosts h = ReadHosts();
  int side = Side(nodeType, h);
  if (side < 0) {
    HA_INFO("Failed to check node %d", nodeType);
    return HA_STATUS_UNKNOWN;
  }
  const char* host = side == 0 ? h.host0 : h.host1;
  if (!host[0]) return HA_STATUS_NONE;
  const int bits = HANodeStatusRead(host);
  HA_INFO("node:%d. crmst:0x%x", nodeType, bits);
  if (bits & HA_CRM_ONFAIL) return HA_STATUS_ERROR;
  if (bits == HA_CRM_OFFLINE || bits == (HA_CRM_OFFLINE | HA_CRM_UNCLEAN)) return HA_STATUS_OFFLINE;
  if (bits & HA_CRM_OFFLINE) return HA_STATUS_WARNING_OFFLINE;
  if (bits & HA_CRM_ONLINE)
    return bits == HA_CRM_ONLINE ? HA_STATUS_ONLINE : HA_STATUS_WARNING_ONLINE;
  return HA_STATUS_UNKNOWN;
}

int HANodeResourceStateGet(int nodeType) {
  if ((nodeType != HA_NODE_LOCAL && nodeType != HA_NODE_REMOTE) || !HAIsRunning())
    return HA_RES_NONE;
  if (HAIsSafeMode()) return HA_RES_SAFE_MODE;
  if (HANodeStateGet(nodeType) != HA_STATUS_ONLINE) return HA_RES_NONE;
  char host[HA_HOSTNAME_SIZE];
  if (!HANodeHostGet(nodeType, host, sizeof host)) {
    HA_ERR("Failed to get node's hostname");
    return HA_RES_NONE;
  }
  if (HACrmResourceLocate(host, "DUMMY_END") == 1) return HA_RES_ALL_STARTED;
  if (HACrmResourceLocate(host, "DUMMY_START") == 1) return HA_RES_STARTING;
  if (HACrmResourceLocate(host, "CONF_SYNC") == 1) {
    for (const char* r : {"INFO_SET", "CHECKPOINT_LAST", "DRBD"})
      if (HACrmResourceLocate(host, r) != 1) return HA_RES_OTHER;
    return HA_RES_SYNCED;
  }
  return HA_RES_OTHER;
}

int HALocalNodeResourceStateGet(void) {
  ha::PriorityBoost boost;
  return HANodeResourceStateGet(HA_NODE_LOCAL);
}

int HANodeSyncLogPathGet(int nodeType, int kind, char* buf, int size) {
  if (nodeType == 0) {
    HA_WARN("Unknown node type");
    return -1;
  }
  if (!HAIsRunning() || !HAIsClusterStackAlive()) {
    HA_WARN("HA is not running");
    return -1;
  }
  Hosts h = ReadHosts();
  const int side = h.selfOk ? Side(nodeType, h) : -1;
  const char* prefix = kind == 0 ? "vornha_" : kind == 1 ? "vornlogset_" : nullptr;
  if (h.selfOk && !prefix) {
    HA_ERR("Failed to get log prefix");
    return -1;
  }
  if (side < 0) {
    HA_ERR("Unknown node type: %d", nodeType);
    return -1;
  }
  if (!buf || size <= 0) return -1;
  return HASnprintf(buf, static_cast<size_t>(size), "/var/lib/ha/sync/%s%s.log", prefix,
                    side == 0 ? "left" : "right") < 0
             ? -1
             : 0;
}
