#include "platform/root.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace vxm {
namespace {

// The root is kept canonical: the kernel answers realpath and the links
// under /proc/self/fd with canonical paths, and only those can be mapped
// back. A relative root would also move with every chdir.
std::string CleanRoot(std::string_view r) {
  std::string root(r);
  if (!root.empty()) {
    if (char* real = ::realpath(root.c_str(), nullptr)) {
      root = real;
      std::free(real);
    }
  }
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  if (root == "/") root.clear();
  return root;
}

std::string& RootStorage() {
  static std::string root = [] {
    const char* env = std::getenv("VXM_ROOT");
    return CleanRoot(env ? env : "");
  }();
  return root;
}

bool AllDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

const std::string& MachineRoot() { return RootStorage(); }

int MachineRootError() {
  const std::string& root = MachineRoot();
  if (root.empty()) return 0;
  struct stat st;
  if (::stat(root.c_str(), &st) != 0) return errno;
  return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

std::string RelativeMachineRoot() {
  const char* env = std::getenv("VXM_ROOT");
  if (env == nullptr || env[0] == '\0' || env[0] == '/') return "";
  return env;
}

void SetMachineRoot(std::string_view root) {
  RootStorage() = CleanRoot(root);
  if (RootStorage().empty())
    ::unsetenv("VXM_ROOT");
  else
    ::setenv("VXM_ROOT", RootStorage().c_str(), 1);
}

std::string NormalizePath(std::string_view path) {
  const bool absolute = !path.empty() && path.front() == '/';
  std::vector<std::string_view> parts;
  size_t i = 0;
  while (i <= path.size()) {
    size_t j = path.find('/', i);
    if (j == std::string_view::npos) j = path.size();
    std::string_view part = path.substr(i, j - i);
    if (part.empty() || part == ".") {
    } else if (part == "..") {
      if (!parts.empty() && parts.back() != "..")
        parts.pop_back();
      else if (!absolute)
        parts.push_back(part);
    } else {
      parts.push_back(part);
    }
    i = j + 1;
  }
  if (parts.empty()) return absolute ? "/" : ".";
  std::string out;
  for (size_t k = 0; k < parts.size(); ++k) {
    if (absolute || k) out += '/';
    out += parts[k];
  }
  return out;
}

bool IsPassThroughPath(std::string_view p) {
  if (p.empty() || p.front() != '/') return false;
  std::string n = NormalizePath(p);
  if (n == "/dev/null" || n == "/dev/zero" || n == "/dev/urandom") return true;
  if (n == "/proc") return true;
  if (n.rfind("/proc/", 0) != 0) return false;
  std::string_view rest = std::string_view(n).substr(6);
  std::string_view first = rest.substr(0, rest.find('/'));
  return first == "self" || first == "thread-self" || AllDigits(first);
}

std::string HostPath(std::string_view platformPath) {
  const std::string& root = MachineRoot();
  if (root.empty() || platformPath.empty() || platformPath.front() != '/')
    return std::string(platformPath);
  if (IsPassThroughPath(platformPath)) return std::string(platformPath);
  std::string n = NormalizePath(platformPath);
  // Keep a trailing slash: it matters to tools such as rsync and cp.
  bool trailing = platformPath.size() > 1 && platformPath.back() == '/';
  std::string out = n == "/" ? root : root + n;
  if (trailing || n == "/") out += '/';
  return out;
}

std::string PlatformPath(std::string_view hostPath) {
  const std::string& root = MachineRoot();
  if (root.empty()) return std::string(hostPath);
  if (hostPath == root) return "/";
  if (hostPath.size() > root.size() && hostPath.compare(0, root.size(), root) == 0 &&
      hostPath[root.size()] == '/')
    return std::string(hostPath.substr(root.size()));
  return std::string(hostPath);
}

}  // namespace vxm
