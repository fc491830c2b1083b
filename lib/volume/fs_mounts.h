// The mount table, read one entry at a time with the reentrant reader.
#pragma once

#include <mntent.h>

#include <cstdio>
#include <cstring>

#include "platform/sys.h"

namespace vxm::volume {

class MountTable {
 public:
  MountTable() : fp_(vxm::sys::fopen("/proc/mounts", "re")) {}
  ~MountTable() {
    if (fp_) ::endmntent(fp_);
  }
  MountTable(const MountTable&) = delete;
  MountTable& operator=(const MountTable&) = delete;

  explicit operator bool() const { return fp_ != nullptr; }
  // The next entry, or nullptr at the end; valid until the next call.
  const struct mntent* Next() { return ::getmntent_r(fp_, &ent_, buf_, sizeof buf_); }

 private:
  FILE* fp_;
  struct mntent ent_ {};
  char buf_[4096];
};

inline bool StartsWith(const char* s, const char* prefix) {
  return s && std::strncmp(s, prefix, std::strlen(prefix)) == 0;
}

}  // namespace vxm::volume
