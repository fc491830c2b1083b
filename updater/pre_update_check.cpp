// Start of the pre-update check and the pieces its two chains share: the
// strings file, the verdict file and the text templates.
#include "updater/pre_update_check.h"

#include <cstring>
#include <string>

#include "ha/ha.h"
#include "platform/sys.h"
#include "updater/pre_update_internal.h"
#include "updater/updater_globals.h"
#include "updater/updt_log.h"
#include "vlibc/errstate.h"
#include "vlibc/file.h"
#include "vlibc/str.h"
#include "vlibc/szlist.h"

namespace updt::precheck {
namespace {

constexpr const char* kSrc = kSrcUtil;

// The language code becomes a folder name of the strings path.
bool PlainName(const char* name) {
  if (!*name || *name == '-') return false;
  for (const char* p = name; *p; ++p) {
    const bool ok = (*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') ||
                    (*p >= '0' && *p <= '9') || *p == '_' || *p == '-';
    if (!ok) return false;
  }
  return true;
}

}  // namespace

bool KeyValue(const char* path, const char* key, size_t max, std::string* out) {
  // Read whole, then cut: a long text is shortened, not lost.
  const int need = VLIBCFileGetKeyValue(path, key, nullptr, 0, 0);
  if (need <= 0) return false;
  std::string value(static_cast<size_t>(need), '\0');
  if (VLIBCFileGetKeyValue(path, key, value.data(), need, 0) <= 0) return false;
  value.resize(std::strlen(value.c_str()));
  *out = Cut(std::move(value), max);
  return true;
}

std::string Texts::Get(const char* key, size_t max) const {
  std::string value;
  if (!KeyValue(path_.c_str(), key, max, &value)) {
    UPDT_LOG(kSrc, "Failed to find key " VLIBC_ERR_FMT, VLIBC_ERR_ARGS);
    return "";
  }
  return value;
}

std::string Cut(std::string text, size_t max) {
  if (text.size() > max) text.resize(max);
  return text;
}

void SetVerdict(const char* key, const std::string& value) {
  if (VLIBCFileSetKeyValue(kVerdictFile, key, value.c_str(), nullptr) < 0)
    UPDT_LOG(kSrc, "Failed to set key value " VLIBC_ERR_FMT, VLIBC_ERR_ARGS);
}

void WriteBlock(const std::string& reason) {
  SetVerdict("can_continue", "no");
  SetVerdict("reason", reason);
}

std::string PatchDir() {
  const char* slash = std::strrchr(gszProgramPath, '/');
  if (!slash) return ".";
  return std::string(gszProgramPath, static_cast<size_t>(slash - gszProgramPath));
}

bool PackageVersionTokens(const char* info, const char* sep, const char* owner, const char* what,
                          std::vector<std::string>* tokens) {
  std::string version;
  if (!KeyValue(info, "version", 31, &version) || version.empty()) {
    UPDT_LOG(kSrc, "Failed to get %s version " VLIBC_ERR_FMT, owner, VLIBC_ERR_ARGS);
    return false;
  }
  vlibc::SzList list(32);
  if (!list) {
    UPDT_LOG(kSrc, "Failed to allocate memory " VLIBC_ERR_FMT, VLIBC_ERR_ARGS);
    return false;
  }
  if (VLIBCStrTok(version.c_str(), sep, list.addr()) < 0) {
    UPDT_LOG(kSrc, "Failed to get %s token from %s. " VLIBC_ERR_FMT, what, version.c_str(),
             VLIBC_ERR_ARGS);
    return false;
  }
  if (list.count() == 0) {
    UPDT_LOG(kSrc, "Failed to get %s version from %s", what, version.c_str());
    return false;
  }
  for (int i = 0; i < list.count(); ++i) tokens->emplace_back(list[i]);
  return true;
}

}  // namespace updt::precheck

using namespace updt::precheck;

std::string UPDTFillTemplate(std::string_view text, const std::vector<std::string_view>& args) {
  std::string out;
  out.reserve(text.size());
  size_t next = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == 's') {
      if (next < args.size()) out += args[next];
      ++next;
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

int UPDTPreUpdateCheck(void) {
  constexpr const char* kSrc = kSrcUtil;
  // The active node speaks for the cluster.
  if (HAIsRunning() && !HAIsRoleActive()) return 0;
  const std::string strings = PatchDir() + "/texts/" + std::string(gszLanguage) + "/strings";
  (void)vxm::sys::unlink(kVerdictFile);
  if (!PlainName(gszLanguage)) {
    UPDT_LOG(kSrc, "Invalid language code [%s]", gszLanguage);
    return kTellUser;
  }
  if (!VLIBCFileIsFile(strings.c_str())) {
    UPDT_LOG(kSrc, "Failed to get strings! %s" VLIBC_ERR_FMT, strings.c_str(), VLIBC_ERR_ARGS);
    return kTellUser;
  }
  const Texts texts(strings);
  if (BlockingChecks(texts) != 0) return kTellUser;
  return Warnings(texts);
}
