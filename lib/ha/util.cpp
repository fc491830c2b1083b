// Helpers of the cluster library: its log line, bounded formatting, the
// environment, host names, interface names and lines in files.
#include <fcntl.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/file_regular.h"
#include "ha/ha_internal.h"
#include "platform/io.h"
#include "platform/log.h"
#include "platform/root.h"
#include "platform/sys.h"
#include "vlibc/errstate.h"
#include "vlibc/str.h"

namespace {
constexpr char kSrc[] = "util";
constexpr size_t kEnvMax = 4096;
constexpr size_t kLineMax = 1024;

bool ReadStreamLine(FILE* fp, std::string* line) {
  line->clear();
  int c;
  while ((c = std::fgetc(fp)) != EOF) {
    line->push_back(static_cast<char>(c));
    if (c == '\n') return true;
  }
  return !line->empty() && !std::ferror(fp);
}

}  // namespace

void HALog(int priority, const char* fmt, ...) {
  // The library logs as the calling program at the user facility.
  if (vxm::OnRealMachine()) ::openlog(nullptr, LOG_PID | LOG_CONS, LOG_USER);
  va_list ap;
  va_start(ap, fmt);
  vxm::log::VSyslog(priority, fmt, ap);
  va_end(ap);
}

int HASnprintf(char* buf, size_t size, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  int n = std::vsnprintf(buf, size, fmt, ap);
  va_end(ap);
  if (n < 0 || static_cast<size_t>(n) >= size) return -1;
  return n;
}

int HAGetEnv(const char* name, std::string* out) {
  if (!name || !*name || !out) {
    HA_ERR("Bad parameter");
    return -1;
  }
  const char* value = std::getenv(name);
  if (!value) {
    out->clear();
    return 1;
  }
  char buf[kEnvMax];
  if (HASnprintf(buf, sizeof buf, "%s", value) < 0) {
    HA_ERR("Failed to do HASnprintf");
    return -1;
  }
  *out = buf;
  return 0;
}

int HAGetHostname(char* buf) {
  if (!buf) {
    HA_ERR("Bad parameter.");
    return -1;
  }
  for (const char* path : {HA_HOSTNAME_FILE_TMP, HA_HOSTNAME_FILE_VAR}) {
    vxm::UniqueFile fp(vlibc::file::OpenRegularStream(path));
    if (!fp) continue;
    std::string line;
    ReadStreamLine(fp.get(), &line);
    // The name without its line end, so that it compares with the
    // configuration's host names.
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (line.size() >= HA_HOSTNAME_SIZE) {
      HA_ERR("Host name in %s too long", path);
    } else if (!line.empty()) {
      std::memcpy(buf, line.c_str(), line.size() + 1);
      return 1;
    }
    break;
  }
  int rc = HANetGetHostname(buf);
  if (rc == 1) return 1;
  HA_ERR("Failed to get hostname." VLIBC_ERR_FMT, VLIBC_ERR_ARGS);
  return rc;
}

std::string HAGetHostnameString(void) {
  char buf[HA_HOSTNAME_SIZE] = "";
  if (HAGetHostname(buf) != 1) HA_ERR("Failed to get hostname.");
  return buf;
}

int HANetGetHostname(char* buf) {
  if (!buf) {
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, kSrc);
    return -1;
  }
  return ha::SystemHostname(buf);
}

int HAIfKindGet(const char* name) {
  if (!name) {
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, kSrc);
    return HA_IF_NONE;
  }
  static constexpr struct {
    const char* prefix;
    int kind;
  } kKinds[] = {{"eth", HA_IF_ETH},
                {"ntb_eth", HA_IF_ETH},
                {"bond", HA_IF_BOND},
                {"ovs_eth", HA_IF_OVS_ETH},
                {"ovs_bond", HA_IF_OVS_BOND}};
  for (const auto& k : kKinds)
    if (std::strncmp(name, k.prefix, std::strlen(k.prefix)) == 0) return k.kind;
  return HA_IF_NONE;
}

int HAIfParse(const char* name, HAIfIndex* out) {
  if (!name || !out) {
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, kSrc);
    return -1;
  }
  out->kind = HAIfKindGet(name);
  if (out->kind == HA_IF_NONE) {
    VLIBCErrSet(VLIBC_ERR_IFNAME, kSrc);
    return -1;
  }
  int index = 0;
  if (std::sscanf(name, "%*8[a-z_]%2d", &index) != 1) {
    HA_ERR("Failed to get index from %s", name);
    return -1;
  }
  out->index = index;
  return 0;
}

int HAFileHasLine(const char* path, const char* text) {
  if (!path || !text) return 0;
  vxm::UniqueFile fp(vxm::sys::fopen(path, "re"));
  if (!fp) return 0;
  char line[kLineMax];
  while (std::fgets(line, sizeof line, fp.get())) {
    if (VLIBCStrTrim(line, nullptr, " \t\n\r") <= 0) continue;
    if (std::strcmp(line, text) == 0) return 1;
  }
  return 0;
}

int HAFilePopLine(const char* path, char* buf, size_t size) {
  if (!path || !buf || size == 0) {
    HA_ERR_EINVAL();
    return -1;
  }
  vxm::UniqueFile in(vxm::sys::fopen(path, "re"));
  if (!in) return -1;
  // Until the rename the file and the caller's buffer stay as they were.
  vxm::io::ReplaceFile file(path);
  FILE* out = file ? file.stream() : nullptr;
  if (!out) {
    VLIBCErrSet(VLIBC_ERR_OPEN, kSrc);
    return -1;
  }
  std::string first;
  bool haveFirst = ReadStreamLine(in.get(), &first);
  char chunk[8192];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, in.get())) > 0) {
    if (std::fwrite(chunk, 1, n, out) != n) {
      VLIBCErrSet(VLIBC_ERR_WRITE, kSrc);
      return -1;
    }
  }
  if (std::ferror(in.get())) {
    VLIBCErrSet(VLIBC_ERR_READ, kSrc);
    return -1;
  }
  // Deliberately short of the full form: the rewritten file keeps the
  // temporary file's owner-only mode and is not synced.
  if (!file.Commit(vxm::io::ReplaceOptions().Unsynced())) {
    VLIBCErrSet(
        file.failed() == vxm::io::ReplaceFile::Step::kRename ? VLIBC_ERR_RENAME : VLIBC_ERR_WRITE,
        kSrc);
    return -1;
  }
  if (haveFirst) {
    size_t len = std::min(first.size(), size - 1);
    std::memcpy(buf, first.data(), len);
    buf[len] = '\0';
  }
  return 0;
}
