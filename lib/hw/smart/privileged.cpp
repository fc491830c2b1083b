#include "hw/smart/privileged.h"

#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/log.h"

namespace vxm::hw {
namespace {

// One change of an effective id; false (logged, errno EPERM) when refused.
bool Set(const char* src, int line, bool group, unsigned id, bool logSuccess) {
  const int rc = group ? ::setresgid(static_cast<gid_t>(-1), id, static_cast<gid_t>(-1))
                       : ::setresuid(static_cast<uid_t>(-1), id, static_cast<uid_t>(-1));
  const char* what = group ? "resgid" : "resuid";
  if (rc == 0) {
    if (logSuccess)
      VXM_LOG_SRC_LINE(LOG_AUTH | LOG_INFO, src, line, "WARNING: set%s(%d, %d, %d)", what, -1,
                       static_cast<int>(id), -1);
    return true;
  }
  const int e = errno;
  char buf[256];
  VXM_LOG_SRC_LINE(LOG_AUTH | LOG_ERR, src, line, "ERROR: set%s(%d, %d, %d) [%s]", what, -1,
                   static_cast<int>(id), -1, ::strerror_r(e, buf, sizeof buf));
  errno = EPERM;
  return false;
}

}  // namespace

PrivilegedSection::PrivilegedSection(const char* src)
    : src_(src), uid_(::geteuid()), gid_(::getegid()) {
  bool ok = true;
  if (gid_ != 0) ok = Set(src_, __LINE__, true, 0, true);
  if (ok && uid_ != 0) ok = Set(src_, __LINE__, false, 0, true);
  if (!ok) {
    VXM_LOG_SRC(LOG_AUTH | LOG_ERR, src_, "ERROR: ENTERCriticalSection");
    return;
  }
  errno = 0;
}

PrivilegedSection::~PrivilegedSection() {
  bool ok = true;
  const bool uidChanged = ::geteuid() != uid_;
  // The group can only be put back while the user is root.
  if (uidChanged) ok = Set(src_, __LINE__, false, 0, true) && ok;
  if (::getegid() != gid_) ok = Set(src_, __LINE__, true, gid_, false) && ok;
  if (uidChanged) ok = Set(src_, __LINE__, false, uid_, false) && ok;
  if (!ok) {
    VXM_LOG_SRC(LOG_AUTH | LOG_ERR, src_, "ERROR: LEAVECriticalSection");
    return;
  }
  errno = 0;
}

}  // namespace vxm::hw
