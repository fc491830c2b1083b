// What a service's merged configuration says: its string members, its run
// key and the string lists kept under well-known keys.
#include <strings.h>
#include <syslog.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/log.h"
#include "vlibc/errstate.h"
#include "vlibc/szlist.h"
#include "volume/servicecfg_internal.h"
#include "volume/volume.h"

using vxm::service::BadArg;
using vxm::service::JsonPtr;

namespace {

constexpr const char* kSrcGet = "servicecfg_config_get";
constexpr const char* kSrc = "servicecfg_config_info_set";
constexpr const char* kSrcEnabled = "service_is_enabled";
constexpr const char* kSrcPackage = "service_is_package";

struct InfoRow {
  int type;
  const char* key;
  const char* parent;  // nullptr: the root
  int kind;            // the file a change is written to
};
constexpr InfoRow kInfo[] = {
    {VORN_SERVICE_INFO_VOLUME, "volume", "required_resource", VORN_SERVICE_CFG_OVERRIDE},
    {VORN_SERVICE_INFO_SHARE, "share", "required_resource", VORN_SERVICE_CFG_OVERRIDE},
    {VORN_SERVICE_INFO_CUSTOM, "custom", nullptr, VORN_SERVICE_CFG_RUNTIME},
    {VORN_SERVICE_INFO_UPSTART, "upstart", "init_job_map", VORN_SERVICE_CFG_OVERRIDE},
    {VORN_SERVICE_INFO_SYSV, "sysv", "init_job_map", VORN_SERVICE_CFG_OVERRIDE},
    {VORN_SERVICE_INFO_REQUIRED, "required_vornservice", nullptr, VORN_SERVICE_CFG_OVERRIDE},
    {VORN_SERVICE_INFO_CONFLICT, "conflict_vornservice", nullptr, VORN_SERVICE_CFG_OVERRIDE},
    {VORN_SERVICE_INFO_FIREWALL, "firewall_section_map", nullptr, VORN_SERVICE_CFG_OVERRIDE},
    {VORN_SERVICE_INFO_REQUEST, "request_service", nullptr, VORN_SERVICE_CFG_OVERRIDE},
};

const InfoRow* InfoOf(int type) {
  for (const InfoRow& row : kInfo)
    if (row.type == type) return &row;
  return nullptr;
}

// A top-level string member of a view: 1 found, 0 absent, -1 when it is no
// string.
int StringOf(json_object* view, const char* member, std::string* out) {
  json_object* value = nullptr;
  if (!json_object_object_get_ex(view, member, &value)) return 0;
  if (!json_object_is_type(value, json_type_string)) {
    VLIBCErrSet(VLIBC_ERR_FORMAT, kSrcGet);
    return -1;
  }
  *out = json_object_get_string(value);
  return 1;
}

}  // namespace

int VORNServiceCfgStringValueGet(const char* service, const char* member, char* value, int size) {
  if (!service || !member || !value || size <= 0) {
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, kSrcGet);
    return -1;
  }
  JsonPtr view(VORNServiceCfgMergedObjectGet(service));
  if (!view) return -1;
  std::string text;
  int rc = StringOf(view.get(), member, &text);
  if (rc == 1) std::snprintf(value, static_cast<size_t>(size), "%s", text.c_str());
  return rc;
}

int VORNServiceCfgServiceRunkeyGet(const char* service, int* out) {
  if (!service || !out) {
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, kSrcGet);
    return -1;
  }
  JsonPtr view(VORNServiceCfgMergedObjectGet(service));
  if (!view) return -1;
  // Whole values are compared: a longer word cut to "pause" is no pause.
  std::string autoStart, pause;
  int rc = StringOf(view.get(), "auto_start", &autoStart);
  if (rc < 0) return -1;
  if (rc == 0) {
    VLIBCErrSet(VLIBC_ERR_FORMAT, kSrcGet);
    return -1;
  }
  if (::strcasecmp(autoStart.c_str(), "yes") == 0) {
    if (StringOf(view.get(), "pause", &pause) < 0) return -1;
    *out = ::strcasecmp(pause.c_str(), "yes") == 0 ? VORN_SERVICE_PAUSED : VORN_SERVICE_RUN;
  } else if (::strcasecmp(autoStart.c_str(), "pause") == 0) {
    *out = VORN_SERVICE_PAUSED;
  } else if (::strcasecmp(autoStart.c_str(), "no") == 0) {
    *out = VORN_SERVICE_STOPPED;
  } else {
    VLIBCErrSet(VLIBC_ERR_FORMAT, kSrcGet);
    return -1;
  }
  return 0;
}

int VORNServiceIsEnabled(const char* service) {
  if (!service) {
    BadArg(kSrcEnabled, __LINE__, "((void *)0) != szService");
    return 0;
  }
  int key = 0;
  if (VORNServiceCfgServiceRunkeyGet(service, &key) != 0) return 0;
  return key == VORN_SERVICE_RUN || key == VORN_SERVICE_PAUSED ? 1 : 0;
}

int VORNServiceIsPackage(const char* service) {
  if (!service) {
    BadArg(kSrcPackage, __LINE__, "((void *)0) != szService");
    return 0;
  }
  char value[32] = "";
  return VORNServiceCfgStringValueGet(service, "is_package", value, sizeof value) == 1 &&
                 std::strcmp(value, "yes") == 0
             ? 1
             : 0;
}

int VORNServiceCfgListGetFromArray(json_object* obj, const char* key, VLIBSzList** list) {
  if (!obj || !key || !list || !*list) {
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, kSrcGet);
    return -1;
  }
  json_object* array = nullptr;
  if (!json_object_object_get_ex(obj, key, &array) || !json_object_is_type(array, json_type_array))
    return 0;
  const size_t n = json_object_array_length(array);
  for (size_t i = 0; i < n; ++i) {
    json_object* item = json_object_array_get_idx(array, i);
    if (!json_object_is_type(item, json_type_string)) continue;
    const char* s = json_object_get_string(item);
    if (VLIBCSzListFind(*list, s) >= 0) continue;
    if (VLIBCSzListPush(list, s) < 0) return -1;
  }
  return (*list)->count;
}

int VORNServiceCfgConfigInfoGet(const char* service, int type, VLIBSzList** list) {
  const InfoRow* row = InfoOf(type);
  if (!service || !list || !*list || !row) {
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, kSrcGet);
    return -1;
  }
  JsonPtr view(VORNServiceCfgMergedObjectGet(service));
  if (!view) return -1;
  if (!json_object_is_type(view.get(), json_type_object)) {
    VLIBCErrSet(VLIBC_ERR_FORMAT, kSrcGet);
    return -1;
  }
  json_object* parent = view.get();
  if (row->parent) {
    if (!json_object_object_get_ex(view.get(), row->parent, &parent)) return 0;
    if (!json_object_is_type(parent, json_type_object)) {
      VLIBCErrSet(VLIBC_ERR_FORMAT, kSrcGet);
      return -1;
    }
  }
  return VORNServiceCfgListGetFromArray(parent, row->key, list) < 0 ? -1 : 0;
}

int VORNServiceCfgConfigInfoSet(const char* service, int type, const VLIBSzList* list) {
  const InfoRow* row = InfoOf(type);
  if (!service || !row) {
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, kSrc);
    return -1;
  }
  JsonPtr root(VORNServiceCfgRootObjectGet(service, row->kind));
  if (!root) {
    VXM_LOG_AT(kSrc, "Failed to get json object for set service config info");
    return -1;
  }
  if (!json_object_is_type(root.get(), json_type_object)) {
    VLIBCErrSet(VLIBC_ERR_FORMAT, kSrc);
    return -1;
  }
  json_object* parent = root.get();
  if (row->parent) {
    if (!json_object_object_get_ex(root.get(), row->parent, &parent) ||
        !json_object_is_type(parent, json_type_object)) {
      parent = json_object_new_object();
      if (!parent) return -1;
      json_object_object_del(root.get(), row->parent);
      json_object_object_add(root.get(), row->parent, parent);
    }
  }
  json_object_object_del(parent, row->key);
  if (list && list->count > 0) {
    json_object* array = json_object_new_array();
    if (!array) return -1;
    json_object_object_add(parent, row->key, array);
    for (int i = 0; i < list->count; ++i) {
      if (json_object_array_add(array, json_object_new_string(VLIBCSzListGet(list, i))) != 0)
        return -1;
    }
  }
  return VORNServiceCfgRootObjectWrite(service, root.get(), row->kind);
}

int VORNServiceEnum(VLIBSzList** list) {
  if (!list || !*list) {
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, "servicecfg_enum");
    return -1;
  }
  vlibc::SzList paths(512);
  if (!paths || VORNServiceCfgEnum(paths.addr()) < 0) return -1;
  for (int i = 0; i < paths.count(); ++i) {
    std::string name = paths[i];
    name = name.substr(name.rfind('/') + 1);
    name.resize(name.size() - 4);  // the ".cfg" the walk matched
    if (VLIBCSzListPush(list, name.c_str()) < 0) return -1;
  }
  return 0;
}
