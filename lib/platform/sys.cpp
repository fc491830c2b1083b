#include "platform/sys.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/xattr.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/emu.h"
#include "platform/root.h"

namespace vxm::sys {
namespace {

std::string H(const char* p) { return p ? HostPath(p) : std::string(); }

// Copies a host result back into a caller's platform buffer.
int PutPlatformPath(const std::string& host, char* buf, size_t size) {
  std::string p = PlatformPath(host);
  if (p.size() + 1 > size) {
    errno = ENAMETOOLONG;
    return -1;
  }
  std::memcpy(buf, p.c_str(), p.size() + 1);
  return static_cast<int>(p.size());
}

// Root prefix with glob's special characters escaped.
std::string GlobEscapedRoot() {
  std::string out;
  for (char c : MachineRoot()) {
    if (c == '*' || c == '?' || c == '[' || c == ']' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

// Only the trailing "XXXXXX" is filled in, so it is copied back alone: the
// rest of a platform template need not be in the resolver's normal form
// ("/etc//a.XXXXXX"), and the caller must learn the name that was made.
template <typename F>
int WithHostTemplate(char* tmpl, F&& f) {
  constexpr size_t kSuffix = 6;
  std::string buf = HostPath(tmpl);
  const size_t length = std::strlen(tmpl);
  if (length < kSuffix || buf.size() < kSuffix) return errno = EINVAL, -1;
  int rc = f(buf.data());
  if (rc >= 0) std::memcpy(tmpl + length - kSuffix, buf.data() + buf.size() - kSuffix, kSuffix);
  return rc;
}

}  // namespace

int open(const char* path, int flags, mode_t mode) {
  if (!path) return errno = EFAULT, -1;
  return ::open(H(path).c_str(), flags, mode);
}
FILE* fopen(const char* path, const char* mode) {
  if (!path) return errno = EFAULT, nullptr;
  return ::fopen(H(path).c_str(), mode);
}
int stat(const char* path, struct stat* st) { return path ? ::stat(H(path).c_str(), st) : (errno = EFAULT, -1); }
int lstat(const char* path, struct stat* st) { return path ? ::lstat(H(path).c_str(), st) : (errno = EFAULT, -1); }
int access(const char* path, int mode) { return path ? ::access(H(path).c_str(), mode) : (errno = EFAULT, -1); }
int mkdir(const char* path, mode_t mode) { return path ? ::mkdir(H(path).c_str(), mode) : (errno = EFAULT, -1); }
int rmdir(const char* path) { return path ? ::rmdir(H(path).c_str()) : (errno = EFAULT, -1); }
int unlink(const char* path) { return path ? ::unlink(H(path).c_str()) : (errno = EFAULT, -1); }
int rename(const char* a, const char* b) {
  return a && b ? ::rename(H(a).c_str(), H(b).c_str()) : (errno = EFAULT, -1);
}
int link(const char* a, const char* b) {
  return a && b ? ::link(H(a).c_str(), H(b).c_str()) : (errno = EFAULT, -1);
}
int truncate(const char* path, off_t len) { return path ? ::truncate(H(path).c_str(), len) : (errno = EFAULT, -1); }
DIR* opendir(const char* path) { return path ? ::opendir(H(path).c_str()) : (errno = EFAULT, nullptr); }
int chmod(const char* path, mode_t mode) { return path ? ::chmod(H(path).c_str(), mode) : (errno = EFAULT, -1); }
int chown(const char* path, uid_t u, gid_t g) { return path ? ::chown(H(path).c_str(), u, g) : (errno = EFAULT, -1); }
int lchown(const char* path, uid_t u, gid_t g) { return path ? ::lchown(H(path).c_str(), u, g) : (errno = EFAULT, -1); }
int chdir(const char* path) { return path ? ::chdir(H(path).c_str()) : (errno = EFAULT, -1); }

std::string getcwd() {
  std::string buf(PATH_MAX, '\0');
  if (!::getcwd(buf.data(), buf.size())) return {};
  buf.resize(std::strlen(buf.c_str()));
  return PlatformPath(buf);
}

int symlink(const char* target, const char* linkpath) {
  if (!target || !linkpath) return errno = EFAULT, -1;
  std::string t = target[0] == '/' ? HostPath(target) : std::string(target);
  return ::symlink(t.c_str(), H(linkpath).c_str());
}

ssize_t readlink(const char* path, char* buf, size_t size) {
  if (!path || !buf) return errno = EFAULT, -1;
  std::string raw(PATH_MAX, '\0');
  ssize_t n = ::readlink(H(path).c_str(), raw.data(), raw.size());
  if (n < 0) return -1;
  raw.resize(static_cast<size_t>(n));
  std::string p = raw.empty() || raw[0] != '/' ? raw : PlatformPath(raw);
  if (p.size() > size) return errno = ENAMETOOLONG, -1;
  std::memcpy(buf, p.data(), p.size());
  return static_cast<ssize_t>(p.size());
}

std::string realpath(const char* path) {
  if (!path) return {};
  char* r = ::realpath(H(path).c_str(), nullptr);
  if (!r) return {};
  std::string out = PlatformPath(r);
  std::free(r);
  return out;
}

char* realpath(const char* path, char* resolved) {
  std::string p = realpath(path);
  if (p.empty()) return nullptr;
  if (!resolved) return ::strdup(p.c_str());
  if (PutPlatformPath(HostPath(p), resolved, PATH_MAX) < 0) return nullptr;
  return resolved;
}

int glob(const char* pattern, int flags, int (*errfunc)(const char*, int), glob_t* g) {
  if (!pattern || !g) return GLOB_ABORTED;
  std::string pat = pattern;
  if (!OnRealMachine() && !pat.empty() && pat[0] == '/' && !IsPassThroughPath(pat)) {
    // Resolved as HostPath resolves: ".." never climbs out of the root. A
    // trailing slash asks for directories only and is kept.
    const bool trailing = pat.size() > 1 && pat.back() == '/';
    pat = NormalizePath(pat);
    if (trailing && pat != "/") pat += '/';
    pat = GlobEscapedRoot() + pat;
  }
  size_t first = (flags & GLOB_APPEND) ? g->gl_pathc : 0;
  int rc = ::glob(pat.c_str(), flags, errfunc, g);
  if (OnRealMachine()) return rc;
  for (size_t i = first; i < g->gl_pathc; ++i) {
    size_t k = g->gl_offs + i;
    std::string p = PlatformPath(g->gl_pathv[k]);
    if (p != g->gl_pathv[k]) {
      // In place: a platform path is never longer than its host path.
      std::memcpy(g->gl_pathv[k], p.c_str(), p.size() + 1);
    }
  }
  return rc;
}

int mkstemp(char* tmpl) {
  if (!tmpl) return errno = EFAULT, -1;
  return WithHostTemplate(tmpl, [](char* b) { return ::mkstemp(b); });
}
int mkostemp(char* tmpl, int flags) {
  if (!tmpl) return errno = EFAULT, -1;
  return WithHostTemplate(tmpl, [flags](char* b) { return ::mkostemp(b, flags); });
}
char* mkdtemp(char* tmpl) {
  if (!tmpl) return errno = EFAULT, nullptr;
  int rc = WithHostTemplate(tmpl, [](char* b) { return ::mkdtemp(b) ? 0 : -1; });
  return rc == 0 ? tmpl : nullptr;
}

ssize_t getxattr(const char* p, const char* n, void* v, size_t s) { return ::getxattr(H(p).c_str(), n, v, s); }
ssize_t lgetxattr(const char* p, const char* n, void* v, size_t s) { return ::lgetxattr(H(p).c_str(), n, v, s); }
int setxattr(const char* p, const char* n, const void* v, size_t s, int f) { return ::setxattr(H(p).c_str(), n, v, s, f); }
int lsetxattr(const char* p, const char* n, const void* v, size_t s, int f) { return ::lsetxattr(H(p).c_str(), n, v, s, f); }
int removexattr(const char* p, const char* n) { return ::removexattr(H(p).c_str(), n); }
ssize_t listxattr(const char* p, char* l, size_t s) { return ::listxattr(H(p).c_str(), l, s); }

int statfs(const char* path, struct statfs* st) {
  if (!path || !st) return errno = EFAULT, -1;
  if (OnRealMachine()) return ::statfs(path, st);
  return emu::Statfs(path, st);
}

int mount(const char* source, const char* target, const char* fstype, unsigned long flags,
          const void* data) {
  if (!target) return errno = EFAULT, -1;
  if (OnRealMachine()) return ::mount(source, target, fstype, flags, data);
  return emu::Mount(source, target, fstype, flags, static_cast<const char*>(data));
}
int umount(const char* target) { return umount2(target, 0); }
int umount2(const char* target, int flags) {
  if (!target) return errno = EFAULT, -1;
  if (OnRealMachine()) return ::umount2(target, flags);
  return emu::Umount(target, flags);
}

}  // namespace vxm::sys
