// Service configuration files: paths, reading, the format check of the
// default files, the merged view, the safe write and the enumeration.
#include <fcntl.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/io.h"
#include "platform/log.h"
#include "platform/sys.h"
#include "vlibc/errstate.h"
#include "vlibc/file.h"
#include "vlibc/szlist.h"
#include "volume/servicecfg_internal.h"
#include "volume/volume.h"

using vxm::service::BadArg;
using vxm::service::JsonPtr;

namespace {

constexpr const char* kSrcPath = "servicecfg_config_path_get";
constexpr const char* kSrcGet = "servicecfg_root_object_get";
constexpr const char* kSrcSet = "servicecfg_root_object_set";
constexpr const char* kSrcValidate = "servicecfg_validate";
constexpr const char* kSrcEnum = "servicecfg_enum";
constexpr int kPathSize = 4095;
constexpr const char* kExt = ".cfg";
constexpr const char* kErrorDir = VORN_SERVICE_CFG_DIR "/error";

// A name that would reach outside the configuration folders.
bool NameLeavesFolder(const char* service) {
  return !*service || std::strchr(service, '/') || !std::strcmp(service, ".") ||
         !std::strcmp(service, "..");
}

enum class Read { kOk, kAbsent, kUnreadable, kNotJson };

// Reads and parses a whole file. A file that cannot be read is told apart
// from one that holds no JSON: only the second is the file's own fault.
Read LoadJson(const char* path, JsonPtr* out) {
  vxm::UniqueFd fd(vxm::sys::open(path, O_RDONLY | O_CLOEXEC));
  if (!fd) return errno == ENOENT ? Read::kAbsent : Read::kUnreadable;
  std::string text;
  char buf[4096];
  for (;;) {
    ssize_t n = vxm::io::ReadFull(fd.get(), buf, sizeof buf);
    if (n < 0) return Read::kUnreadable;
    text.append(buf, static_cast<size_t>(n));
    if (static_cast<size_t>(n) < sizeof buf) break;
  }
  std::unique_ptr<json_tokener, void (*)(json_tokener*)> tok(json_tokener_new(), json_tokener_free);
  if (!tok) return Read::kUnreadable;
  out->reset(json_tokener_parse_ex(tok.get(), text.data(), static_cast<int>(text.size())));
  return *out ? Read::kOk : Read::kNotJson;
}

struct FormatRow {
  const char* member;
  const char* parent;  // nullptr: the root
  json_type type;
  bool optional;
};
constexpr FormatRow kFormat[] = {
    {"service_name", nullptr, json_type_string, true},
    {"user_controllable", nullptr, json_type_string, true},
    {"support_one_click_enable", nullptr, json_type_string, true},
    {"auto_start", nullptr, json_type_string, false},
    {"volume", "required_resource", json_type_array, true},
    {"share", "required_resource", json_type_array, true},
    {"custom", "required_resource", json_type_array, true},
    {"init_job_map", nullptr, json_type_object, false},
    {"upstart", "init_job_map", json_type_array, false},
    {"sysv", "init_job_map", json_type_array, true},
    {"required_vornservice", nullptr, json_type_array, true},
    {"conflict_vornservice", nullptr, json_type_array, true},
    {"firewall_section_map", nullptr, json_type_array, true},
    {"status_hook", nullptr, json_type_string, true},
    {"start_hook", nullptr, json_type_string, true},
    {"stop_hook", nullptr, json_type_string, true},
    {"restart_hook", nullptr, json_type_string, true},
    {"reload_hook", nullptr, json_type_string, true},
    {"display_name", nullptr, json_type_string, true},
    {"skip_bootup_check", nullptr, json_type_string, true},
    {"request_service", nullptr, json_type_array, true},
    {"set_start_on_bootup", nullptr, json_type_string, true},
    {"set_stop_on_bootup", nullptr, json_type_string, true},
};

bool RowPasses(json_object* root, const FormatRow& row) {
  json_object* parent = root;
  if (row.parent) {
    if (!json_object_object_get_ex(root, row.parent, &parent)) {
      if (row.optional) return true;
      VXM_LOG_AT(kSrcValidate, "required object [%s] is not exist", row.parent);
      return false;
    }
    if (!json_object_is_type(parent, json_type_object)) {
      VXM_LOG_AT(kSrcValidate, "[%s] is not a json type object", row.parent);
      return false;
    }
  }
  json_object* member = nullptr;
  if (!json_object_object_get_ex(parent, row.member, &member)) {
    if (row.optional) return true;
    VXM_LOG_AT(kSrcValidate, "required key [%s] not exist", row.member);
    return false;
  }
  if (!json_object_is_type(member, row.type)) {
    VXM_LOG_AT(kSrcValidate, "[%s] json type is not correct", row.member);
    return false;
  }
  if (row.type == json_type_array && json_object_array_length(member) == 0) {
    VXM_LOG_AT(kSrcValidate, "[%s] json array is empty", row.member);
    return false;
  }
  return true;
}

// The format check of a default file on its parsed content.
bool FormatPasses(const char* path, json_object* root) {
  for (const FormatRow& row : kFormat) {
    if (!RowPasses(root, row)) {
      VXM_LOG_AT(kSrcValidate, "[%s] CheckFromat failed", path);
      VLIBCErrSet(VLIBC_ERR_FORMAT, kSrcValidate);
      return false;
    }
  }
  return true;
}

enum class Verdict { kValid, kInvalid, kUnreadable };

Verdict Check(const char* path) {
  JsonPtr root;
  switch (LoadJson(path, &root)) {
    case Read::kAbsent:
      VLIBCErrSet(VLIBC_ERR_NO_FILE, kSrcValidate);
      return Verdict::kUnreadable;
    case Read::kUnreadable:
      VLIBCErrSet(VLIBC_ERR_SYSCALL, kSrcValidate);
      return Verdict::kUnreadable;
    case Read::kNotJson:
      VXM_LOG_AT(kSrcValidate, "[%s] is not a json format file.", path);
      VLIBCErrSet(VLIBC_ERR_FORMAT, kSrcValidate);
      return Verdict::kInvalid;
    case Read::kOk:
      break;
  }
  return FormatPasses(path, root.get()) ? Verdict::kValid : Verdict::kInvalid;
}

bool PathOf(int kind, const char* service, std::string* out) {
  char path[kPathSize];
  if (VORNServiceCfgConfigPathGet(kind, service, path, sizeof path) != 0) return false;
  *out = path;
  return true;
}

void Quarantine(const std::string& name, const std::string& path) {
  if (vxm::sys::mkdir(kErrorDir, 0755) != 0) {
    int e = errno;
    VXM_LOG_AT(kSrcEnum, "Failed to mkdir [%s] errno=%d/%m", kErrorDir, e);
  }
  const std::string to = std::string(kErrorDir) + "/" + name;
  if (vxm::sys::rename(path.c_str(), to.c_str()) != 0) {
    int e = errno;
    VXM_LOG_AT(kSrcEnum, "Failed to move file [%s] to [%s] errno=%d/%m", path.c_str(), to.c_str(),
               e);
  }
}

}  // namespace

int VORNServiceCfgConfigPathGet(int kind, const char* service, char* path, int size) {
  if (!service) {
    BadArg(kSrcPath, __LINE__, "((void *)0) != szServ");
    return -1;
  }
  if (!path) {
    BadArg(kSrcPath, __LINE__, "((void *)0) != szPath");
    return -1;
  }
  if (size <= 0) {
    BadArg(kSrcPath, __LINE__, "0 < cbPath");
    return -1;
  }
  const char* dir = kind == VORN_SERVICE_CFG_DEFAULT    ? VORN_SERVICE_CFG_DIR
                    : kind == VORN_SERVICE_CFG_OVERRIDE ? VORN_SERVICE_OVERRIDE_DIR
                    : kind == VORN_SERVICE_CFG_RUNTIME  ? VORN_SERVICE_RUNTIME_DIR
                                                        : nullptr;
  if (!dir) {
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, kSrcPath);
    return -1;
  }
  if (NameLeavesFolder(service)) {
    VXM_LOG_AT(kSrcPath, "Invalid service name [%s]", service);
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, kSrcPath);
    return -1;
  }
  int n = std::snprintf(path, static_cast<size_t>(size), "%s/%s%s", dir, service, kExt);
  if (n < 0 || n >= size) {
    VLIBCErrSet(VLIBC_ERR_BUFFER_SMALL, kSrcPath);
    return -1;
  }
  return 0;
}

int VORNServiceCfgValidate(const char* path) {
  if (!path) {
    VXM_LOG_AT(kSrcValidate, "Bad Parameters.");
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, kSrcValidate);
    return -1;
  }
  return Check(path) == Verdict::kValid ? 0 : -1;
}

json_object* VORNServiceCfgRootObjectGet(const char* service, int kind) {
  if (!service) {
    BadArg(kSrcGet, __LINE__, "((void *)0) != szServ");
    return nullptr;
  }
  std::string path;
  if (!PathOf(kind, service, &path)) {
    VXM_LOG_AT(kSrcGet, "Fail to get config for service [%s]", service);
    return nullptr;
  }
  const char* p = path.c_str();
  const bool regular = VLIBCFileIsFile(p) == 1;
  if (kind == VORN_SERVICE_CFG_DEFAULT && !regular) {
    VXM_LOG_AT(kSrcGet, "service config for service [%s] is not exist", service);
    return nullptr;
  }
  JsonPtr obj;
  const Read read = regular ? LoadJson(p, &obj) : Read::kAbsent;
  if (read == Read::kUnreadable) {
    // Read as empty, the file would be rewritten without its members.
    int e = errno;
    VXM_LOG_AT(kSrcGet, "Failed to read [%s] errno=%d/%m", p, e);
    return nullptr;
  }
  if (kind == VORN_SERVICE_CFG_DEFAULT && read == Read::kNotJson) {
    VXM_LOG_AT(kSrcValidate, "[%s] is not a json format file.", p);
    VLIBCErrSet(VLIBC_ERR_FORMAT, kSrcValidate);
    VXM_LOG_AT(kSrcGet, "Failed to validate service file [%s]", p);
    return nullptr;
  }
  if (!obj) {
    obj.reset(json_object_new_object());
    if (!obj) {
      VXM_LOG_AT(kSrcGet, "Failed to create json object for service [%s]", service);
      return nullptr;
    }
  }
  const bool isObject = json_object_is_type(obj.get(), json_type_object);
  if (kind != VORN_SERVICE_CFG_DEFAULT) {
    if (!isObject) {
      VXM_LOG_AT(kSrcGet,
                 "Incorrect object format on service [%s] type [%d] config, remove "
                 "file [%s]",
                 service, kind, p);
      vxm::sys::unlink(p);
      return nullptr;
    }
    return obj.release();
  }
  if (!isObject) {
    VXM_LOG_AT(kSrcGet, "Incorrect object format on service [%s]", service);
    return nullptr;
  }
  if (!FormatPasses(p, obj.get())) {
    VXM_LOG_AT(kSrcGet, "Failed to validate service file [%s]", p);
    return nullptr;
  }
  return obj.release();
}

void VORNServiceCfgObjectMerge(json_object* source, json_object* target) {
  if (!json_object_is_type(source, json_type_object) ||
      !json_object_is_type(target, json_type_object)) {
    return;
  }
  json_object_object_foreach(source, key, value) {
    json_object_object_add(target, key, json_object_get(value));
  }
}

json_object* VORNServiceCfgMergedObjectGet(const char* service) {
  if (!service) {
    BadArg(kSrcGet, __LINE__, "((void *)0) != szServ");
    return nullptr;
  }
  JsonPtr merged(VORNServiceCfgRootObjectGet(service, VORN_SERVICE_CFG_DEFAULT));
  if (!merged) return nullptr;
  // Later layers win per top-level member; nothing is merged deeper.
  for (int kind : {VORN_SERVICE_CFG_OVERRIDE, VORN_SERVICE_CFG_RUNTIME}) {
    JsonPtr layer(VORNServiceCfgRootObjectGet(service, kind));
    VORNServiceCfgObjectMerge(layer.get(), merged.get());
  }
  return merged.release();
}

int VORNServiceCfgRootObjectSet(const char* path, json_object* obj) {
  if (!path || !obj) {
    BadArg(kSrcSet, __LINE__, !path ? "((void *)0) != szPath" : "NULL != pObj");
    return -1;
  }
  const std::string target(path);
  const size_t slash = target.rfind('/');
  if (slash == std::string::npos) {
    VXM_LOG_AT(kSrcSet, "faild to get dir path [%s]", path);
    return -1;
  }
  const std::string dir = slash == 0 ? "/" : target.substr(0, slash);
  if (VORNFSMkdirP(dir.c_str(), nullptr, 1, 0, 0, 0755) != 0 && errno != EEXIST) {
    VXM_LOG_AT(kSrcSet, "VORNFSMkdirP(%s) failed. " VLIBC_ERR_FMT " (%m)", dir.c_str(),
               VLIBC_ERR_ARGS);
    return -1;
  }
  const char* text = json_object_to_json_string_ext(obj, JSON_C_TO_STRING_PRETTY);
  if (!text) {
    VLIBCErrSet(VLIBC_ERR_WRITE, kSrcSet);
    return -1;
  }
  // The mode is set before the file takes the target's place: readers
  // never see it private, and a failure leaves the old file.
  using Step = vxm::io::ReplaceFile::Step;
  Step failed = Step::kNone;
  if (vxm::io::ReplaceWhole(path, text, std::strlen(text), vxm::io::ReplaceOptions().Mode(0644),
                            &failed))
    return 0;
  if (failed == Step::kMode)
    VXM_LOG_AT(kSrcSet, "Fail to chmod [%s]. errno=%m", path);
  else
    VLIBCErrSet(failed == Step::kCreate   ? VLIBC_ERR_OPEN
                : failed == Step::kRename ? VLIBC_ERR_RENAME
                                          : VLIBC_ERR_WRITE,
                kSrcSet);
  return -1;
}

int VORNServiceCfgRootObjectWrite(const char* service, json_object* obj, int kind) {
  if (!service || !obj) {
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, kSrcSet);
    return -1;
  }
  std::string path;
  if (!PathOf(kind, service, &path)) return -1;
  return VORNServiceCfgRootObjectSet(path.c_str(), obj);
}

int VORNServiceCfgEnum(VLIBSzList** list) {
  if (!list || !*list) {
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, kSrcEnum);
    return -1;
  }
  vlibc::SzList names(1024);
  if (!names || VLIBCFileEnumDir(VORN_SERVICE_CFG_DIR, nullptr, names.addr(), VLIBC_ENUM_FILES) < 0)
    return -1;
  const size_t ext = std::strlen(kExt);
  for (int i = 0; i < names.count(); ++i) {
    const std::string name = names[i];
    if (name.size() < ext || name.compare(name.size() - ext, ext, kExt) != 0) continue;
    const std::string path = std::string(VORN_SERVICE_CFG_DIR) + "/" + name;
    switch (Check(path.c_str())) {
      case Verdict::kValid:
        if (VLIBCSzListPush(list, path.c_str()) < 0) return -1;
        break;
      case Verdict::kInvalid:
        Quarantine(name, path);
        break;
      case Verdict::kUnreadable:
        // Not the file's fault: it stays where it is for the next walk.
        VXM_LOG_AT(kSrcEnum, "Failed to read [%s] " VLIBC_ERR_FMT, path.c_str(), VLIBC_ERR_ARGS);
        break;
    }
  }
  return 0;
}
