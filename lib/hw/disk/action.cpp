// The disk action rules: the platform's XML tables, and the actions whose
// rules match one disk by model, firmware, vendor, card, place and build.
#include <fcntl.h>
#include <libxml/parser.h>
#include <libxml/xpath.h>
#include <regex.h>
#include <strings.h>
#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "hw/disk/disk_internal.h"
#include "platform/io.h"
#include "platform/sys.h"
#include "vlibc/errstate.h"
#include "vlibc/file.h"
#include "vlibc/str.h"

namespace {

constexpr const char* kSrcGet = "disk/disk_config_disk_action_get";
constexpr const char* kSrcParse = "disk/disk_parse_enum";
constexpr const char* kSrcFree = "disk/disk_parse_enum_free";
constexpr const char* kSrcAction = "disk/disk_parse_action";
constexpr const char* kRuleFile = "/var/lib/diskaction/diskaction.xml";
constexpr const char* kRuleXPath = "/disk_control/disk";
constexpr const char* kCustomXPath = "/disk_control_custom/disk";
constexpr const char* kVersionFile = "/etc.defaults/VERSION";

constexpr const char* kActions[] = {
    "APM_255",         "APM_254",           "NCQ_OFF",     "NCQ_ON",
    "WD_IDLE_CHECK",   "DSLEEP_WCACHE_OFF", "WD_IDLE_OFF", "WCACHE_OFF",
    "HIBERNATION_OFF", "DSLEEP_OFF",        "TIMEOUT_15",  "TIMEOUT_23",
    "SECERA_OFF",      "EPC_OFF",           "SCT_OFF",     "WCACHE_OFF_DISABLE",
    "TRIM_OFF",        "DZAT_OFF",          "DSL_OFF",     "NCQ_ADJUST",
    "DUMMY",           "START_STOP",
};
static_assert(sizeof kActions / sizeof *kActions == VORN_DISK_ACTION_NONE);

struct DocFree {
  void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
struct ContextFree {
  void operator()(xmlXPathContext* c) const { xmlXPathFreeContext(c); }
};
struct ObjectFree {
  void operator()(xmlXPathObject* o) const { xmlXPathFreeObject(o); }
};

bool IsRegularFile(const char* path) {
  struct stat st;
  return vxm::sys::stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

// An attribute value cut to 31 characters and trimmed.
void SetField(char (&field)[32], const char* value) {
  std::snprintf(field, sizeof field, "%s", value ? value : "");
  VLIBCStrTrim(field, nullptr, nullptr);
}

void FillAttributes(const xmlNode* node, VORNDiskActionEntry* e) {
  for (const xmlAttr* a = node->properties; a; a = a->next) {
    const char* name = reinterpret_cast<const char*>(a->name);
    xmlChar* raw = xmlNodeListGetString(node->doc, a->children, 1);
    const char* value = raw ? reinterpret_cast<const char*>(raw) : "";
    if (!strcasecmp(name, "model"))
      SetField(e->model, value);
    else if (!strcasecmp(name, "firmware"))
      SetField(e->firmware, value);
    else if (!strcasecmp(name, "serial"))
      SetField(e->serial, value);
    else if (!strcasecmp(name, "eunit"))
      SetField(e->eunit, value);
    else if (!strcasecmp(name, "internal"))
      e->internal = 1;
    else if (!strcasecmp(name, "version"))
      SetField(e->version, value);
    else if (!strcasecmp(name, "vendor"))
      SetField(e->vendor, value);
    else if (!strcasecmp(name, "adaptercard"))
      SetField(e->adaptercard, value);
    else if (!strcasecmp(name, "extra_info"))
      SetField(e->extraInfo, value);
    xmlFree(raw);
  }
}

// The custom rules carry the machine's model in their name.
std::string CustomRuleFile() {
  char model[64];
  if (VORNHwVersionGet(model, sizeof model) != 0) return {};
  VLIBCStrTrim(model, nullptr, nullptr);
  if (!*model) return {};
  for (char* p = model; *p; ++p)
    *p = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
  return std::string("/var/lib/diskaction/") + model + "_diskaction_custom.xml";
}

bool Contains(const char* text, const char* part) { return strcasestr(text, part) != nullptr; }

bool LocationMatches(const char* disk, const VORNDiskActionEntry& r, int container) {
  if (r.internal) return container == VORN_CONTAINER_INTERNAL && !r.eunit[0];
  if (!r.eunit[0]) return true;
  if (container != VORN_CONTAINER_EUNIT) return false;
  char unit[32] = "";
  if (VORNDiskLocateHostGet(disk, unit, sizeof unit, 0) != 0) return false;
  return Contains(unit, r.eunit) || !strcasecmp(r.eunit, "ALL");
}

}  // namespace

int VORNDiskParseAction(const char* szKeyword, int* pCode, char* szName, int cbName) {
  if (!szKeyword || !pCode || !szName || cbName <= 0) return -1;
  for (int code = 0; code < VORN_DISK_ACTION_NONE; ++code) {
    if (strcasecmp(szKeyword, kActions[code]) != 0) continue;
    std::snprintf(szName, static_cast<size_t>(cbName), "%s", kActions[code]);
    *pCode = code;
    return 0;
  }
  *pCode = VORN_DISK_ACTION_NONE;
  VXM_LOG_SRC(LOG_DEBUG, kSrcAction, "No such case in action. [%s]", szKeyword);
  return -1;
}

int VORNDiskParseEnumFree(VORNDiskActionEnum* pSet) {
  if (!pSet) {
    VXM_LOG_SRC(LOG_ERR, kSrcFree, "argument fail");
    return -1;
  }
  std::free(pSet->entries);
  pSet->entries = nullptr;
  return 0;
}

int VORNDiskParseEnum(const char* szPath, VORNDiskActionEnum* pSet, const char* szXPath,
                      int optional) {
  if (!szPath || !pSet) return -1;
  auto fail = [&]() {
    VORNDiskParseEnumFree(pSet);
    return -1;
  };
  std::unique_ptr<xmlDoc, DocFree> doc;
  // The rules are local files: nothing is fetched for them.
  if (IsRegularFile(szPath)) {
    vxm::UniqueFd fd(vxm::sys::open(szPath, O_RDONLY | O_CLOEXEC));
    if (fd)
      doc.reset(xmlReadFd(fd.get(), szPath, nullptr,
                          XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
  }
  if (!doc) {
    if (optional) return 0;
    VXM_LOG_SRC(LOG_ERR, kSrcParse, "Error: unable to parse file [%s]", szPath);
    return fail();
  }
  std::unique_ptr<xmlXPathContext, ContextFree> ctx(xmlXPathNewContext(doc.get()));
  if (!ctx) {
    VXM_LOG_SRC(LOG_ERR, kSrcParse, "Error: unable to create new XPath context");
    return fail();
  }
  std::unique_ptr<xmlXPathObject, ObjectFree> result(
      xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(szXPath), ctx.get()));
  if (!result) {
    VXM_LOG_SRC(LOG_ERR, kSrcParse, "Error: unable to evaluate xpath expression %s", szXPath);
    return fail();
  }
  const int nodes = result->nodesetval ? result->nodesetval->nodeNr : 0;
  if (nodes == 0) {
    if (optional) return 0;
    VXM_LOG_SRC(LOG_ERR, kSrcParse, "Error: [%s] result nodes is %d", szPath, nodes);
    return fail();
  }
  const size_t total = static_cast<size_t>(pSet->count) + static_cast<size_t>(nodes);
  const size_t bytes = total * sizeof(VORNDiskActionEntry);
  if (!pSet->entries) {
    pSet->entries =
        static_cast<VORNDiskActionEntry*>(std::calloc(total, sizeof(VORNDiskActionEntry)));
    if (!pSet->entries) {
      VXM_LOG_SRC(LOG_ERR, kSrcParse, "malloc error size [%zd]", static_cast<ssize_t>(bytes));
      pSet->count = 0;
      return -1;
    }
  } else {
    auto* grown = static_cast<VORNDiskActionEntry*>(std::realloc(pSet->entries, bytes));
    if (!grown) {
      VXM_LOG_SRC(LOG_ERR, kSrcParse, "Failed to realloc size [%zd], ignore this file %s",
                  static_cast<ssize_t>(bytes), szPath);
      return optional ? 0 : fail();
    }
    pSet->entries = grown;
    std::memset(grown + pSet->count, 0, static_cast<size_t>(nodes) * sizeof(VORNDiskActionEntry));
  }
  int count = pSet->count;
  for (int i = 0; i < nodes; ++i) {
    const xmlNode* node = result->nodesetval->nodeTab[i];
    if (node->type != XML_ELEMENT_NODE ||
        strcasecmp(reinterpret_cast<const char*>(node->name), "disk") != 0)
      continue;
    VORNDiskActionEntry* e = &pSet->entries[count];
    // A slot a dropped rule wrote into must not lend its fields to the next.
    std::memset(e, 0, sizeof *e);
    const char* keyword =
        node->children ? reinterpret_cast<const char*>(node->children->content) : nullptr;
    int code = VORN_DISK_ACTION_NONE;
    if (VORNDiskParseAction(keyword, &code, e->actionName, sizeof e->actionName) != 0) {
      std::memset(e, 0, sizeof *e);
      continue;
    }
    e->action = code;
    FillAttributes(node, e);
    ++count;
  }
  pSet->count = count;
  return 0;
}

int VORNDiskVersionRangeMatch(int build, const char* szVersion) {
  if (!szVersion) return 0;
  const unsigned b = static_cast<unsigned>(build);
  std::string field(szVersion);
  size_t pos = 0;
  for (;;) {
    const size_t comma = field.find(',', pos);
    const bool last = comma == std::string::npos;
    const std::string item = field.substr(pos, last ? std::string::npos : comma - pos);
    int low, high;
    char c;
    if (std::sscanf(item.c_str(), "%d-%d", &low, &high) == 2 && static_cast<unsigned>(low) <= b &&
        b <= static_cast<unsigned>(high))
      return 1;
    if (last) {
      return std::sscanf(item.c_str(), "%d-%c", &low, &c) == 2 && c == '$' &&
                     static_cast<unsigned>(low) <= b
                 ? 1
                 : 0;
    }
    pos = comma + 1;
  }
}

int VORNDiskAdapterCardMatch(const char* szDiskPath, const char* szPattern) {
  if (!szDiskPath || !szPattern) {
    VXM_LOG_SRC(LOG_ERR, kSrcGet, "Invalid arguments");
    return 0;
  }
  if (!*szPattern) return 1;
  const int card = VORNM2AdapterCardSlotGet(szDiskPath);
  if (card == VORN_M2_CARD_NONE) return 0;
  return VORNDiskRegexMatch(VORNM2AdapterCardModelName(card), szPattern, REG_EXTENDED, REG_NOTEOL,
                            0);
}

void VORNDiskActionListFree(DISK_ACTION_LIST** ppList) {
  if (!ppList) {
    VXM_LOG_SRC(LOG_ERR, kSrcGet, "ERROR: Invalid argument");
    return;
  }
  while (DISK_ACTION_LIST* node = *ppList) {
    *ppList = node->next;
    std::free(node);
  }
}

int VORNDiskConfigDiskActionGet(const char* szDiskPath, unsigned int* pMask,
                                DISK_ACTION_LIST** ppList) {
  if (!szDiskPath || !pMask || !ppList || *ppList) {
    VXM_LOG_SRC(LOG_ERR, kSrcGet, "Invalid parameter.");
    if (ppList) VORNDiskActionListFree(ppList);
    return -1;
  }
  *pMask = 0;
  VORNDiskActionEnum rules{};
  struct RulesFree {
    VORNDiskActionEnum* set;
    ~RulesFree() { VORNDiskParseEnumFree(set); }
  } freeRules{&rules};
  const std::string custom = CustomRuleFile();
  if (VORNDiskParseEnum(kRuleFile, &rules, kRuleXPath, 0) != 0 ||
      (!custom.empty() && VORNDiskParseEnum(custom.c_str(), &rules, kCustomXPath, 1) != 0)) {
    VLIBCErrSet(VLIBC_ERR_NO_ACTION, kSrcGet);
    return -1;
  }
  char model[32], trimmed[32], firm[32], serial[32], build[32];
  if (VORNLnxDiskModelGet(szDiskPath, model, sizeof model) != 0) {
    VXM_LOG_SRC(LOG_ERR, kSrcGet, "Get Disk Model Error %s", szDiskPath);
    return -1;
  }
  if (VLIBCStrTrim(model, trimmed, nullptr) < 1) {
    VXM_LOG_SRC(LOG_ERR, kSrcGet, "Trim space error %s", szDiskPath);
    return -1;
  }
  if (SmartFirmAndSerialRead(szDiskPath, firm, sizeof firm, serial, sizeof serial) != 0) {
    VXM_LOG_SRC(LOG_ERR, kSrcGet, "SmartFirmAndSerialRead error %s", szDiskPath);
    return -1;
  }
  int container = 0;
  if (VORNDiskContainerGet(szDiskPath, &container) != 0) {
    VXM_LOG_SRC(LOG_ERR, kSrcGet, "Can't get %s container info\n", szDiskPath);
    return -1;
  }
  if (VLIBCFileGetKeyValue(kVersionFile, "buildnumber", build, sizeof build, 0) <= 0) {
    VXM_LOG_SRC(LOG_ERR, kSrcGet, "Failed to get value of %s in %s", "buildnumber", kVersionFile);
    return -1;
  }
  int buildNumber = 0;
  if (std::sscanf(build, "%d", &buildNumber) != 1) {
    VXM_LOG_SRC(LOG_ERR, kSrcGet, "Failed to get VXM Version %s", build);
    return -1;
  }
  DISK_ACTION_LIST** tail = ppList;
  for (int i = 0; i < rules.count; ++i) {
    const VORNDiskActionEntry& r = rules.entries[i];
    const bool applies = (VORNDiskRegexMatch(trimmed, r.model, REG_EXTENDED, REG_NOTEOL, 0) ||
                          !strcasecmp(r.model, "ALL")) &&
                         (!r.version[0] || VORNDiskVersionRangeMatch(buildNumber, r.version)) &&
                         VORNDiskVendorMatch(szDiskPath, r.vendor) &&
                         VORNDiskAdapterCardMatch(szDiskPath, r.adaptercard) &&
                         (!r.firmware[0] || Contains(firm, r.firmware)) &&
                         LocationMatches(szDiskPath, r, container);
    if (!applies || r.action == VORN_DISK_ACTION_NONE) continue;
    auto* node = static_cast<DISK_ACTION_LIST*>(std::calloc(1, sizeof(DISK_ACTION_LIST)));
    if (!node) {
      VXM_LOG_SRC(LOG_ERR, kSrcGet, "Allocate DISK_ACTION_LIST failed");
      VXM_LOG_SRC(LOG_ERR, kSrcGet, "Failed to append new disk action to action list");
      VORNDiskActionListFree(ppList);
      *pMask = 0;
      return -1;
    }
    *pMask |= 1u << r.action;
    node->action = r.action;
    std::snprintf(node->extraInfo, sizeof node->extraInfo, "%s", r.extraInfo);
    *tail = node;
    tail = &node->next;
  }
  return 0;
}
