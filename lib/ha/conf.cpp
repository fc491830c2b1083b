// The cluster configuration file: key names of the plain and indexed keys,
// reading and writing values through a cache, the whole record, and the
// host names and network interfaces it keeps.
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/command.h"
#include "ha/ha_internal.h"
#include "platform/io.h"
#include "platform/root.h"
#include "platform/sys.h"
#include "vlibc/errstate.h"
#include "vlibc/file.h"
#include "vlibc/szhash.h"
#include "vlibc/szlist.h"

namespace {

constexpr char kSrc[] = "conf";
constexpr char kQuotedLine[] = "%s=\"%s\"\n";
constexpr int kValueMax = 1024;
constexpr int kKeyMax = 32;
constexpr int kFirstIndexed = HA_CONF_IF;
constexpr int kLastReal = HA_CONF_MAC1;

struct Field {
  const char* key;
  int width;
  size_t offset;  // of the field, or of the array's first element
};

#define HA_FIELD(key, member) \
  { key, sizeof(((HAConfRecord*)nullptr)->member), offsetof(HAConfRecord, member) }
#define HA_ARRAY(key, member) \
  { key, sizeof(((HAConfRecord*)nullptr)->member[0]), offsetof(HAConfRecord, member) }

const Field kFields[] = {
    HA_FIELD("drbd_if", drbd_if),
    HA_FIELD("drbd_if_origin", drbd_if_origin),
    HA_FIELD("drbd_ip0", drbd_ip0),
    HA_FIELD("drbd_ip1", drbd_ip1),
    HA_FIELD("drbd_netmask", drbd_netmask),
    HA_FIELD("drbd_bond_mode_origin", drbd_bond_mode_origin),
    HA_FIELD("drbd_mtu_origin", drbd_mtu_origin),
    HA_FIELD("host0", host0),
    HA_FIELD("host1", host1),
    HA_FIELD("ip0", ip0),
    HA_FIELD("ip1", ip1),
    HA_FIELD("ping_serv_ip", ping_serv_ip),
    HA_FIELD("corosync_key", corosync_key),
    HA_FIELD("ha_sn", ha_sn),
    HA_FIELD("ha_sn_custom", ha_sn_custom),
    HA_FIELD("ha_model", ha_model),
    HA_FIELD("ha_unique", ha_unique),
    HA_FIELD("ha_hostname", ha_hostname),
    HA_FIELD("ha_if_main", ha_if_main),
    HA_FIELD("ha_gateway", ha_gateway),
    HA_FIELD("begin_time", begin_time),
    HA_FIELD("is_hybrid", is_hybrid),
    HA_FIELD("model_group", model_group),
    HA_FIELD("model0", model0),
    HA_FIELD("model1", model1),
    HA_FIELD("maxdisks0", maxdisks0),
    HA_FIELD("maxdisks1", maxdisks1),
    HA_FIELD("sn0", sn0),
    HA_FIELD("sn1", sn1),
    HA_FIELD("lan_num", lan_num),
    HA_ARRAY("ha_if", ha_if),
    HA_ARRAY("ha_ip", ha_ip),
    HA_ARRAY("ha_netmask", ha_netmask),
    HA_ARRAY("ha_if_enabled", ha_if_enabled),
    HA_ARRAY("ha_bond_if", ha_bond_if),
    HA_ARRAY("ha_bond_ip", ha_bond_ip),
    HA_ARRAY("ha_bond_netmask", ha_bond_netmask),
    HA_ARRAY("ha_bond_if_enabled", ha_bond_if_enabled),
    HA_ARRAY("ha_mac_", ha_mac_),
    HA_ARRAY("mac0_", mac0_),
    HA_ARRAY("mac1_", mac1_),
};
static_assert(sizeof kFields / sizeof kFields[0] == kLastReal + 1);

bool IsIndexed(int type) { return type >= kFirstIndexed && type <= kLastReal; }
bool Cacheable(int type) { return type != HA_CONF_COROSYNC_KEY; }

char* FieldOf(HAConfRecord* r, int type, int idx) {
  return reinterpret_cast<char*>(r) + kFields[type].offset +
         static_cast<size_t>(IsIndexed(type) ? idx : 0) * kFields[type].width;
}
const char* FieldOf(const HAConfRecord* r, int type, int idx) {
  return FieldOf(const_cast<HAConfRecord*>(r), type, idx);
}

bool HasLineEnd(const char* s) { return std::strpbrk(s, "\r\n") != nullptr; }

// The order of the load and the save: plain keys, then every index of
// each indexed key.
template <typename Visit>
void ForEachField(Visit&& visit) {
  for (int t = 0; t < kFirstIndexed; ++t) visit(t, 0);
  for (int t = kFirstIndexed; t <= kLastReal; ++t)
    for (int i = 0; i < HA_CONF_INDEXES; ++i) visit(t, i);
}

// Writing the configuration file past the cache leaves the cache with
// old values; it goes as a whole.
void DropCache() {
  if (vxm::sys::unlink(HA_CONF_CACHE) != 0 && errno != ENOENT)
    HA_WARN("Failed to remove /tmp/.ha.conf: %m");
}

// Copies a value to a caller's buffer, always terminated.
void CopyOut(const char* value, char* buf, int size) {
  size_t n = std::min(std::strlen(value), static_cast<size_t>(size - 1));
  std::memcpy(buf, value, n);
  buf[n] = '\0';
}

int GetInto(int type, int idx, std::string* out) {
  char buf[kValueMax];
  if (HAConfGet(type, idx, buf, sizeof buf) != 0) return -1;
  *out = buf;
  return 0;
}

bool IsBond(const HAIfIndex& i) { return i.kind == HA_IF_BOND || i.kind == HA_IF_OVS_BOND; }

// The real type and key name of a (possibly virtual) type and index.
bool ResolveKey(int type, int idx, int* real, char* key) {
  if (!HAConfTypeMap(type, real)) {
    HA_ERR("Failed to map conf type %d to real conf type", type);
    return false;
  }
  if (!HAConfKeyName(*real, idx, key)) {
    HA_ERR("Failed to get the key of conf type %d, idx %d", type, idx);
    return false;
  }
  return true;
}

}  // namespace

int HAConfKeyName(int type, int idx, char* buf) {
  if (!buf || type < 0 || type > kLastReal ||
      (IsIndexed(type) && (idx < 0 || idx >= HA_CONF_INDEXES))) {
    HA_ERR_EINVAL();
    return 0;
  }
  if (IsIndexed(type))
    std::snprintf(buf, kKeyMax, "%s%d", kFields[type].key, idx);
  else
    std::snprintf(buf, kKeyMax, "%s", kFields[type].key);
  return 1;
}

int HAConfTypeMap(int type, int* realType) {
  if (!realType || type < 0 || type > HA_CONF_REMOTE_MAC) {
    HA_ERR_EINVAL();
    return 0;
  }
  if (type < HA_CONF_LOCAL_DRBD_IP) {
    *realType = type;
    return 1;
  }
  int direction = HAConfHostDirectionGet();
  if (direction < 0) {
    HA_ERR("Failed to get host direction");
    HA_ERR("Failed to map virtual conf type %d to real conf type", type);
    return 0;
  }
  static constexpr int kMap[][2] = {
      {HA_CONF_DRBD_IP0, HA_CONF_DRBD_IP1}, {HA_CONF_DRBD_IP1, HA_CONF_DRBD_IP0},
      {HA_CONF_HOST0, HA_CONF_HOST1},       {HA_CONF_HOST1, HA_CONF_HOST0},
      {HA_CONF_IP0, HA_CONF_IP1},           {HA_CONF_IP1, HA_CONF_IP0},
      {HA_CONF_MAC0, HA_CONF_MAC1},         {HA_CONF_MAC1, HA_CONF_MAC0},
  };
  *realType = kMap[type - HA_CONF_LOCAL_DRBD_IP][direction];
  return 1;
}

int HAConfHostDirectionGet(void) {
  ha::PriorityBoost boost;
  char host0[HA_HOSTNAME_SIZE] = "", host1[HA_HOSTNAME_SIZE] = "";
  if (HAConfGet(HA_CONF_HOST0, 0, host0, sizeof host0) != 0) {
    HA_ERR("Failed to get conf %s", "host0");
    return -1;
  }
  char self[HA_HOSTNAME_SIZE] = "";
  if (HAGetHostname(self) < 1) {
    HA_ERR("Failed to get host name");
    return -1;
  }
  if (std::strcmp(self, host0) == 0) return 0;
  // A machine named in neither is not the right node: taking it for one
  // would let its own entries be cleaned as the remote node's.
  if (HAConfGet(HA_CONF_HOST1, 0, host1, sizeof host1) == 0 && std::strcmp(self, host1) == 0)
    return 1;
  HA_ERR("Host %s is neither host0 nor host1", self);
  return -1;
}

int HANodeTypeToConfType(int nodeType) {
  switch (nodeType) {
    case HA_NODE_LOCAL:
      return HA_CONF_LOCAL_HOST;
    case HA_NODE_REMOTE:
      return HA_CONF_REMOTE_HOST;
    case HA_NODE_LEFT:
      return HA_CONF_HOST0;
    case HA_NODE_RIGHT:
      return HA_CONF_HOST1;
    default:
      return HA_CONF_NONE;
  }
}

int HAConfFileRead(const char* path, const char* key, char* buf) {
  if (!path || !key || !buf) {
    HA_ERR_EINVAL();
    return 0;
  }
  vlibc::SzList keys;
  vlibc::SzHash hash;
  if (!keys || !hash) {
    HA_ERR("%s", std::strerror(ENOMEM));
    VLIBCErrSet(VLIBC_ERR_OUT_OF_MEMORY, kSrc);
    return 0;
  }
  if (VLIBCSzListPush(keys.addr(), key) < 0) {
    HA_ERR("Failed to push key into list");
    return 0;
  }
  if (VLIBCFileGetKeys(path, keys.get(), hash.addr(), "=") != 1) return 0;
  const char* value = hash[key];
  if (!value) {
    HA_ERR("Failed to get value from hash");
    return 0;
  }
  if (HASnprintf(buf, kValueMax, "%s", value) < 0) {
    HA_ERR("%s", std::strerror(ENOBUFS));
    return 0;
  }
  return 1;
}

int HAConfGet(int type, int idx, char* buf, int size) {
  if (!buf || size <= 0) {
    HA_ERR_EINVAL();
    return -1;
  }
  int real = 0;
  char key[kKeyMax];
  if (!ResolveKey(type, idx, &real, key)) return -1;
  char value[kValueMax];
  const bool cacheable = Cacheable(real);
  if (!(cacheable && VLIBCFileIsFile(HA_CONF_CACHE) && HAConfFileRead(HA_CONF_CACHE, key, value))) {
    if (!HAConfFileRead(HA_CONF_FILE, key, value)) return -1;
    if (cacheable && VLIBCFileSetKeyValue(HA_CONF_CACHE, key, value, nullptr) != 1)
      HA_ERR("Failed to set key");
  }
  CopyOut(value, buf, size);
  return 0;
}

int HAConfSet(int type, int idx, const char* value) {
  // A line end would add keys to the file.
  if (!value || HasLineEnd(value)) {
    HA_ERR_EINVAL();
    return -1;
  }
  int real = 0;
  char key[kKeyMax];
  if (!ResolveKey(type, idx, &real, key)) return -1;
  if (VLIBCFileSetKeyValue(HA_CONF_FILE, key, value, kQuotedLine) != 1) {
    HA_ERR("Failed to set key: %s", key);
    return -1;
  }
  if (Cacheable(real) && VLIBCFileSetKeyValue(HA_CONF_CACHE, key, value, kQuotedLine) != 1) {
    HA_ERR("Failed to set key: %s", key);
    return -1;
  }
  return 0;
}

int HAConfHashSet(VLIBSzHash** pHash, int type, const char* value, int idx) {
  if (!pHash || !*pHash || !value || HasLineEnd(value) || type < 0 || type > kLastReal) {
    HA_ERR_EINVAL();
    return -1;
  }
  char key[kKeyMax];
  if (IsIndexed(type)) {
    if (idx < 0) {
      HA_ERR("Invalid index: %d", idx);
      return -1;
    }
    std::snprintf(key, sizeof key, "%s%d", kFields[type].key, idx);
  } else {
    std::snprintf(key, sizeof key, "%s", kFields[type].key);
  }
  if (VLIBCSzHashSetValue(pHash, key, value) < 0) {
    HA_ERR("Failed to set hash, key: %s, value: %s", key, value);
    return -1;
  }
  return 0;
}

int HAConfHashWrite(VLIBSzHash* hash) {
  if (!hash) {
    HA_ERR_EINVAL();
    return -1;
  }
  if (VLIBCFileSetKeys(HA_CONF_FILE, &hash, nullptr, kQuotedLine) < 0) {
    HA_ERR("Failed to set keys to ha.conf");
    return -1;
  }
  DropCache();
  return 0;
}

int HAConfLoad(HAConfRecord* record) {
  if (!record) {
    HA_ERR_EINVAL();
    return -1;
  }
  std::memset(record, 0, sizeof *record);
  int found = 0;
  ForEachField([&](int type, int idx) {
    char key[kKeyMax];
    HAConfKeyName(type, idx, key);
    char value[kValueMax];
    int rc = VLIBCFileGetKeyValue(HA_CONF_FILE, key, value, sizeof value, 0);
    if (rc < 0) {
      HA_ERR("Failed to get key:%s", key);
    } else if (rc == 0) {
      if (IsIndexed(type))
        HA_ERR("There is no key:%s", key);
      else
        HA_DEBUG("There is no key:%s", key);
    } else {
      CopyOut(value, FieldOf(record, type, idx), kFields[type].width);
      ++found;
    }
  });
  return found > 0 ? 0 : -1;
}

int HAConfSave(const HAConfRecord* record) {
  if (!record) {
    HA_ERR_EINVAL();
    return -1;
  }
  vlibc::SzHash hash(8192);
  if (!hash) {
    HA_ERR("Failed to alloc");
    return -1;
  }
  bool ok = true;
  ForEachField([&](int type, int idx) {
    if (!ok || type == HA_CONF_COROSYNC_KEY) return;
    const char* field = FieldOf(record, type, idx);
    std::string value(field, strnlen(field, static_cast<size_t>(kFields[type].width)));
    if (HAConfHashSet(hash.addr(), type, value.c_str(), idx) != 0) ok = false;
  });
  if (!ok) return -1;
  if (VLIBCFileSetKeys(HA_CONF_FILE, hash.addr(), nullptr, kQuotedLine) < 0) {
    HA_ERR("Failed to set keys to ha.conf");
    return -1;
  }
  DropCache();
  return 0;
}

int HAConfReset(void) {
  if (VLIBCFileIsFile(HA_CONF_PACKAGE_FILE)) {
    auto r = vlibc::RunCommand(
        {"/bin/cp", "-f", vxm::ChildArg(HA_CONF_PACKAGE_FILE), vxm::ChildArg(HA_CONF_FILE)});
    if (!r.ok()) {
      HA_ERR("Failed to copy ha.conf.");
      return -1;
    }
    DropCache();
    return 0;
  }
  vlibc::SzHash pairs(8192);
  vlibc::SzList keys;
  if (!pairs || !keys) {
    HA_ERR("Failed to alloc.");
    return -1;
  }
  if (VLIBCFileGetPair(HA_CONF_FILE, pairs.addr()) < 0) {
    HA_ERR("Failed to get pair.");
    return -1;
  }
  if (VLIBCSzHashEnumKey(pairs.get(), keys.addr()) < 0) {
    HA_ERR("Failed to enum key.");
    return -1;
  }
  vlibc::SzHash empty(8192);
  if (!empty) {
    HA_ERR("Failed to alloc.");
    return -1;
  }
  for (int i = 0; i < keys.count(); ++i)
    if (VLIBCSzHashSetValue(empty.addr(), keys[i], "") < 0)
      HA_ERR("Failed to set hash key(%s) for empty string value.", keys[i]);
  if (VLIBCFileSetKeys(HA_CONF_FILE, empty.addr(), nullptr, kQuotedLine) < 0) {
    HA_ERR("Failed to set keys to ha.conf");
    return -1;
  }
  DropCache();
  return 0;
}

int HAConfHeartbeatIfGet(char* buf, int size) {
  if (!buf || size < 1) {
    HA_ERR_EINVAL();
    return -1;
  }
  if (HAConfGet(HA_CONF_DRBD_IF, 0, buf, size) != 0) {
    HA_ERR("Failed to get heartbeat interface.");
    return -1;
  }
  return 0;
}

int HAConfHostnameGet(char* buf, int size) {
  ha::PriorityBoost boost;
  if (HAConfGet(HA_CONF_HOSTNAME, 0, buf, size) != 0) {
    HA_ERR("Failed to get host from conf.");
    return -1;
  }
  return 0;
}

int HAConfHostnameSet(const char* hostname) {
  ha::PriorityBoost boost;
  if (HAConfSet(HA_CONF_HOSTNAME, 0, hostname) != 0) {
    HA_ERR("Failed to set host to conf");
    return -1;
  }
  return 0;
}

int HAConfNodeHostnameGet(char* buf, int size, int local) {
  ha::PriorityBoost boost;
  if (!buf) {
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, kSrc);
    HA_ERR("Failed to get hostname." VLIBC_ERR_FMT, VLIBC_ERR_ARGS);
    return -1;
  }
  if (size < HA_HOSTNAME_SIZE) {
    HA_ERR_EINVAL();
    return -1;
  }
  if (HAIsRunning()) {
    if (HAConfGet(local ? HA_CONF_LOCAL_HOST : HA_CONF_REMOTE_HOST, 0, buf, size) != 0) {
      HA_ERR("Failed to get host from conf.");
      return -1;
    }
    return 0;
  }
  if (ha::SystemHostname(buf) < 0) {
    HA_ERR("Failed to get hostname." VLIBC_ERR_FMT, VLIBC_ERR_ARGS);
    return -1;
  }
  return 0;
}

int HAConfMainIfGet(char* buf, int size) {
  ha::PriorityBoost boost;
  if (!buf || size < 1) {
    HA_ERR_EINVAL();
    return -1;
  }
  if (!HAIsRunning()) return -1;
  std::memset(buf, 0, static_cast<size_t>(size));
  return HAConfGet(HA_CONF_IF_MAIN, 0, buf, size);
}

int HAConfIfInfoGet(int kind, const char* ifName, char* buf, int size) {
  if (!ifName || !buf || size < 1 || kind < 0 || kind > 3) {
    HA_ERR_EINVAL();
    return -1;
  }
  HAIfIndex parsed{};
  if (HAIfParse(ifName, &parsed) != 0) return -1;
  int base = IsBond(parsed) ? HA_CONF_BOND_IF : HA_CONF_IF;
  return HAConfGet(base + kind, parsed.index, buf, size);
}

int HAConfIfAddressGet(const char* ifName, char* address, int addressSize, char* netmask,
                       int netmaskSize, int* enabled) {
  ha::PriorityBoost boost;
  if (!ifName || !address || !netmask || !enabled || addressSize < 1 || netmaskSize < 1) {
    HA_ERR_EINVAL();
    return -1;
  }
  if (!HAIsRunning()) return -1;
  HAIfIndex parsed{};
  if (HAIfParse(ifName, &parsed) != 0) {
    HA_ERR("Failed to parse interface %s", ifName);
    return -1;
  }
  const bool bond = IsBond(parsed);
  const int idx = parsed.index;
  std::memset(address, 0, static_cast<size_t>(addressSize));
  if (HAConfGet(bond ? HA_CONF_BOND_IP : HA_CONF_IP, idx, address, addressSize) != 0) {
    HA_ERR("Failed to get ip from conf. [%s] %d.", ifName, idx);
    return -1;
  }
  std::memset(netmask, 0, static_cast<size_t>(netmaskSize));
  if (HAConfGet(bond ? HA_CONF_BOND_NETMASK : HA_CONF_NETMASK, idx, netmask, netmaskSize) != 0) {
    HA_ERR("Failed to get netmask from conf. [%s] %d.", ifName, idx);
    return -1;
  }
  char flag[16] = "";
  if (HAConfGet(bond ? HA_CONF_BOND_IF_ENABLED : HA_CONF_IF_ENABLED, idx, flag, sizeof flag) != 0) {
    HA_ERR("Failed to get if enabled from conf. [%s] %d.", ifName, idx);
    return -1;
  }
  *enabled = std::strcmp(flag, "true") == 0 ? 1 : 0;
  return 0;
}

int HAConfIfMacGet(unsigned idx, char* buf, int size) {
  ha::PriorityBoost boost;
  if (!buf || size < 1) {
    HA_ERR_EINVAL();
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, kSrc);
    return -1;
  }
  if (HAIsRunning()) {
    std::memset(buf, 0, static_cast<size_t>(size));
    if (HAConfGet(HA_CONF_MAC, static_cast<int>(idx), buf, size) == 0) return 0;
  } else {
    HA_INFO("HA is not running");
  }
  vxm::UniqueFd sock(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (!sock) return -1;
  struct ifreq req {};
  std::snprintf(req.ifr_name, sizeof req.ifr_name, "ovs_eth%u", idx);
  if (vxm::sys::ioctl(sock.get(), SIOCGIFHWADDR, &req) != 0) {
    HA_ERR("Failed to get original mac: %s. %s", req.ifr_name, std::strerror(errno));
    return -1;
  }
  const auto* m = reinterpret_cast<const unsigned char*>(req.ifr_hwaddr.sa_data);
  std::snprintf(buf, static_cast<size_t>(size), "%02x:%02x:%02x:%02x:%02x:%02x", m[0], m[1], m[2],
                m[3], m[4], m[5]);
  return 0;
}

int HAConfIfSet(const char* ifName, const char* address, const char* netmask, int enable) {
  ha::PriorityBoost boost;
  if (!ifName || !address || !netmask) {
    HA_ERR_EINVAL();
    return -1;
  }
  if (!HAIsRunning()) {
    HA_ERR("ha not runnign");
    return -1;
  }
  HAIfIndex parsed{};
  if (HAIfParse(ifName, &parsed) != 0) {
    HA_ERR("Failed to parse interface %s", ifName);
    return -1;
  }
  const int base = IsBond(parsed) ? HA_CONF_BOND_IF : HA_CONF_IF;
  const int idx = parsed.index;
  auto set = [&](int type, const char* value) {
    if (HAConfSet(type, idx, value) != 0) HA_ERR("Failed to set config:%d. idx:%d.", type, idx);
  };
  if (enable == 1) {
    set(base, ifName);
    set(base + 1, address);
    set(base + 2, netmask);
  }
  set(base + 3, enable == 1 ? "true" : "false");
  if (HACrmRestartIP() != 0) {
    HA_ERR("Failed to restart ip.");
    return -1;
  }
  return 0;
}

int HAConfRemoteClean(void) {
  if (HAConfSet(HA_CONF_IS_HYBRID, 0, "false") != 0) {
    HA_ERR("failed to clean is_hybrid.");
    return -1;
  }
  if (HAConfSet(HA_CONF_REMOTE_HOST, 0, "") != 0) {
    HA_ERR("failed to clean remote host.");
    return -1;
  }
  if (HAConfSet(HA_CONF_REMOTE_IP, 0, "") != 0) {
    HA_ERR("failed to clean remote ip.");
    return -1;
  }
  for (int i = 0; i < HA_CONF_INDEXES; ++i) {
    if (HAConfSet(HA_CONF_REMOTE_MAC, i, "") != 0) {
      HA_ERR("failed to clean remote mac.");
      return -1;
    }
  }
  return 0;
}

int HAConfEnabledIfList(HAConfIfEntry* entries, int length) {
  ha::PriorityBoost boost;
  if (!entries || length != HA_CONF_INDEXES) {
    HA_ERR_EINVAL();
    return -1;
  }
  std::memset(entries, 0, sizeof *entries * HA_CONF_INDEXES);
  int filled = 0;
  auto fill = [&](int base, int idx) {
    if (filled >= HA_CONF_INDEXES) return;
    std::string flag;
    if (GetInto(base + 3, idx, &flag) != 0) {
      if (base == HA_CONF_BOND_IF)
        HA_ERR("Failed to get bond if from conf. %d.", idx);
      else
        HA_ERR("Failed to get if from conf. %d.", idx);
      return;
    }
    if (flag != "true") return;
    HAConfIfEntry& e = entries[filled++];
    if (HAConfGet(base, idx, e.name, sizeof e.name) != 0)
      HA_ERR("Failed to get if from conf. %d.", idx);
    if (HAConfGet(base + 1, idx, e.address, sizeof e.address) != 0)
      HA_ERR("Failed to get ip from conf. %d.", idx);
    if (HAConfGet(base + 2, idx, e.netmask, sizeof e.netmask) != 0)
      HA_ERR("Failed to get netmask from conf. %d.", idx);
  };
  for (int i = 0; i < HA_CONF_INDEXES; ++i) {
    fill(HA_CONF_IF, i);
    fill(HA_CONF_BOND_IF, i);
  }
  return filled;
}
