#include <fcntl.h>
#include <syslog.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/io.h"
#include "platform/log.h"
#include "platform/sys.h"
#include "vlibc/errstate.h"
#include "vlibc/file.h"
#include "vlibc/proc.h"
#include "vlibc/szlist.h"

namespace {

constexpr const char* kSrc = "proc_ps";

// Up to max bytes of a /proc file; false when it cannot be read.
bool ReadProcFile(const std::string& path, size_t max, std::string* out) {
  vxm::UniqueFd fd(vxm::sys::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) {
    VLIBCErrSet(VLIBC_ERR_OPEN, kSrc);
    return false;
  }
  out->assign(max, '\0');
  ssize_t n = VLIBCProcRead(fd.get(), out->data(), max);
  fd.reset();
  if (n < 0) {
    VLIBCErrSet(VLIBC_ERR_READ, kSrc);
    return false;
  }
  out->resize(static_cast<size_t>(n));
  return true;
}

// The text of /proc/<pid>/<file> (256 bytes at most, NULs as spaces)
// contains the name.
bool Mentions(unsigned pid, const char* file, const char* name) {
  std::string text;
  if (!ReadProcFile("/proc/" + std::to_string(pid) + "/" + file, 256, &text)) return false;
  for (char& c : text)
    if (c == '\0') c = ' ';
  return std::strstr(text.c_str(), name) != nullptr;
}

bool InDocker(unsigned pid) {
  std::string text;
  if (!ReadProcFile("/proc/" + std::to_string(pid) + "/cgroup", 4096, &text)) return false;
  text.resize(std::min(text.find('\n'), text.size()));
  return text.find("docker") != std::string::npos;
}

}  // namespace

int VLIBCProcPs(const char* name, pid_t* pids, int size) {
  if (!name || (pids && size < 1)) {
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, kSrc);
    VXM_LOG_AT(kSrc, "Bad parameters");
    return -1;
  }
  vlibc::SzList list(256);
  if (!list) {
    VXM_LOG_AT(kSrc, "Fail to allocate list");
    return -1;
  }
  if (VLIBCFileEnumDir("/proc", nullptr, list.addr(), VLIBC_ENUM_DIRS) < 0) {
    VXM_LOG_AT(kSrc, "Fail to enum /proc");
    return -1;
  }
  // Inside a container every process would look the same; on the host,
  // processes of containers are left out.
  const bool onHost = !InDocker(1);
  int found = 0;
  for (int i = 0; i < list.count(); ++i) {
    std::string entry(list[i]);
    entry.resize(std::min<size_t>(entry.size(), 7));
    errno = 0;
    char* end = nullptr;
    long pid = std::strtol(entry.c_str(), &end, 10);
    if (pid <= 0 || errno == ERANGE || end == entry.c_str()) continue;
    const unsigned upid = static_cast<unsigned>(pid);
    if (!Mentions(upid, "cmdline", name) && !Mentions(upid, "stat", name)) continue;
    if (onHost && InDocker(upid)) continue;
    if (!pids) return 1;
    pids[found++] = static_cast<pid_t>(pid);
    if (found == size) break;
  }
  return found;
}

int VLIBCProcIsProcAlive(const char* name) {
  if (!name) {
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, kSrc);
    return 0;
  }
  return VLIBCProcPs(name, nullptr, 0) > 0 ? 1 : 0;
}
