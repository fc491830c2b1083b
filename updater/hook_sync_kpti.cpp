#include "updater/hook_sync_kpti.h"

#include <json-c/json.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "core/command.h"
#include "core/file_regular.h"
#include "ha/ha.h"
#include "platform/clock.h"
#include "platform/io.h"
#include "platform/sys.h"
#include "updater/hook_actions.h"
#include "updater/updt_log.h"
#include "vlibc/conf.h"
#include "vlibc/file.h"
#include "vlibc/proc.h"

namespace {

constexpr size_t kBlock = 1024;
constexpr int kLooks = 42;
constexpr std::chrono::milliseconds kPause{250};

struct JsonPut {
  void operator()(json_object* o) const { json_object_put(o); }
};
using Json = std::unique_ptr<json_object, JsonPut>;
struct Free {
  void operator()(char* p) const { std::free(p); }
};
using Text = std::unique_ptr<char, Free>;

bool PackageInstalled() {
  struct stat st;
  return vxm::sys::stat("/var/packages/TwinGuard/INFO", &st) == 0;
}

// Whole output of a command; nullptr when it printed nothing.
Text ReadAll(FILE* stream) {
  char* buf = nullptr;
  return Text(UPDTReadPipe(stream, &buf) > 1 ? buf : (std::free(buf), nullptr));
}

// 1 enabled, 0 disabled, -1 no setting read.
int LocalSetting() {
  vlibc::CommandReader reader({"/usr/vorn/bin/vornwebapi", "--exec",
                               "api=VORN.Core.Hardware.SpectreMeltdown", "method=get",
                               "version=1"});
  if (!reader.started()) {
    UPDT_LOG(kSrcHookPreLib, "Failed to get KPTI setting");
    return -1;
  }
  Text out = ReadAll(reader.stream());
  if (!out) {
    UPDT_LOG(kSrcHookPreLib, "Failed to read process output");
    return -1;
  }
  Json root(json_tokener_parse(out.get()));
  json_object* data = nullptr;
  json_object* value = nullptr;
  if (!root || !json_object_is_type(root.get(), json_type_object) ||
      !json_object_object_get_ex(root.get(), "data", &data) ||
      !json_object_is_type(data, json_type_object) ||
      !json_object_object_get_ex(data, "enable_spectre_meltdown_mitigation", &value) ||
      !json_object_is_type(value, json_type_boolean)) {
    UPDT_LOG(kSrcHookPreLib, "Failed to check KPTI resposne");
    return -1;
  }
  return json_object_get_boolean(value) ? 1 : 0;
}

// The answer file's verdict: 1 success, 0 failure (logged).
int ReadAnswer(const char* path) {
  vxm::UniqueFile f(vlibc::file::OpenRegularStream(path));
  if (!f) {
    UPDT_LOG(kSrcHookPreLib, "Can't open remote response file: %s", path);
    return 0;
  }
  Text text = ReadAll(f.get());
  if (!text) {
    UPDT_LOG(kSrcHookPreLib, "Can't read remote response: %s", path);
    return 0;
  }
  Json root(json_tokener_parse(text.get()));
  json_object* success = nullptr;
  if (root && json_object_is_type(root.get(), json_type_object) &&
      json_object_object_get_ex(root.get(), "success", &success) &&
      json_object_is_type(success, json_type_boolean) && json_object_get_boolean(success))
    return 1;
  UPDT_LOG(kSrcHookPreLib, "WebAPI failure: %s", path);
  return 0;
}

}  // namespace

int UPDTReadPipe(FILE* stream, char** out) {
  if (!stream || !out || *out) {
    UPDT_LOG(kSrcHookPreLib, "Bad parameters");
    return 0;
  }
  Text buf(static_cast<char*>(std::calloc(kBlock, 1)));
  if (!buf) {
    UPDT_LOG(kSrcHookPreLib, "Can't calloc: %m");
    return 0;
  }
  size_t capacity = kBlock, used = 0;
  for (;;) {
    size_t n = std::fread(buf.get() + used, 1, capacity - used, stream);
    used += n;
    if (used < capacity) {
      if (std::ferror(stream)) {
        if (vxm::io::ResumeInterrupted(stream)) continue;
        UPDT_LOG(kSrcHookPreLib, "Can't read from pipe: %m");
        return 0;
      }
      if (!std::feof(stream)) continue;
      break;
    }
    char* grown = static_cast<char*>(std::realloc(buf.get(), capacity + kBlock));
    if (!grown) {
      UPDT_LOG(kSrcHookPreLib, "Can't realloc: %m");
      return 0;
    }
    buf.release();
    buf.reset(grown);
    capacity += kBlock;
  }
  buf.get()[used] = '\0';
  char* exact = static_cast<char*>(std::realloc(buf.get(), used + 1));
  if (!exact) {
    UPDT_LOG(kSrcHookPreLib, "Can't realloc: %m");
    return 0;
  }
  buf.release();
  *out = exact;
  return static_cast<int>(used + 1);
}

int UPDTSnprintf512(char* buf, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  int n = std::vsnprintf(buf, 512, format, ap);
  va_end(ap);
  return n < 0 || n >= 512 ? -1 : n;
}

int UPDTHASetRemoteKPTI(int enable) {
  const bool package = PackageInstalled();
  const char* tool = package ? "/usr/local/bin/vornha" : "/usr/vorn/vornha/sbin/vornha";
  const char* sender = package ? "/usr/local/bin/crm_node" : "/usr/bin/crm_node";
  std::string name;
  {
    vlibc::CommandReader reader({tool, "--remote-name"});
    // Only the line end is cut, so a name is never shortened.
    if (!reader.started() || !reader.ReadLine(&name) || name.empty() || name.size() > 1022) {
      UPDT_LOG(kSrcHookPreLib, "Failed to get remote host name");
      UPDT_LOG(kSrcHookPreLib, "Failed to get remote hostname");
      return 0;
    }
  }
  char request[512];
  if (UPDTSnprintf512(request,
                      "API_REQ %8d--exec api=VORN.Core.Hardware.SpectreMeltdown method=set "
                      "version=1 enable_spectre_meltdown_mitigation=%s",
                      static_cast<int>(::getpid()), enable ? "true" : "false") < 0) {
    UPDT_LOG(kSrcHookPreLib, "Buffer too small");
    return 0;
  }
  char answer[512];
  if (UPDTSnprintf512(answer, "/tmp/ha/ha.webapi.return.%d", static_cast<int>(::getpid())) < 0) {
    UPDT_LOG(kSrcHookPreLib, "Buffer too small");
    return 0;
  }
  // An answer left from an earlier run must not pass for this one.
  vxm::sys::unlink(answer);
  // Only a sender that could not run fails here: one that ran, whatever
  // its exit, may have delivered the request, and the answer file decides.
  if (VLIBCExecl(sender, VLIBC_FORK_TOOL, "--node", name.c_str(), "--mesg", request, nullptr) < 0) {
    UPDT_LOG(kSrcHookPreLib, "Command failure");
    return 0;
  }
  for (int look = 1; look <= kLooks; ++look) {
    if (VLIBCFileIsFile(answer)) return ReadAnswer(answer);
    if (look < kLooks) vxm::clock::Sleep(kPause);
  }
  UPDT_LOG(kSrcHookPreLib, "No response: %s", answer);
  return 0;
}

int UPDTHookSyncKPTI(void) {
  if (HAIsRunning() != 1 || HAIsRoleActive() != 1) return 0;
  UPDT_LOG(kSrcHookPreLib, "Start synchronizing KPTI setting");
  if (HAIsClusterUp() == HA_CLUSTER_NO_PASSIVE) {
    UPDT_LOG(kSrcHookPreLib, "Cluster without passive server, skip synchronizing KPTI setting");
    return 0;
  }
  if (VLIBCFileCheckKeyValue(VLIBC_DEFAULTS_CONF, "support_spectre_meltdown_mitigation", "yes",
                             0) != 1) {
    UPDT_LOG(kSrcHookPreLib, "Do not support KPTI");
    return 0;
  }
  UPDT_LOG(kSrcHookPreLib, "Retrieving KPTI setting");
  int setting = LocalSetting();
  if (setting < 0) {
    UPDT_LOG(kSrcHookPreLib, "Failed to get local KPTI setting");
    return -1;
  }
  UPDT_LOG(kSrcHookPreLib, "KPTI setting: %s", setting ? "enabled" : "disabled");
  UPDT_LOG(kSrcHookPreLib, "Setting remote KPTI");
  if (UPDTHASetRemoteKPTI(setting) == 1) {
    UPDT_LOG(kSrcHookPreLib, "Succeeded in synchronizing KPTI setting");
    return 0;
  }
  UPDT_LOG(kSrcHookPreLib, "Failed to set remote KPTI");
  return -1;
}
