// Device work that needs root: the effective ids raised for the scope and
// put back when it ends, on every path out.
#pragma once

#include <sys/types.h>

namespace vxm::hw {

class PrivilegedSection {
 public:
  // `src` names the caller's module in the log lines.
  explicit PrivilegedSection(const char* src);
  ~PrivilegedSection();
  PrivilegedSection(const PrivilegedSection&) = delete;
  PrivilegedSection& operator=(const PrivilegedSection&) = delete;

 private:
  const char* src_;
  uid_t uid_;
  gid_t gid_;
};

}  // namespace vxm::hw
