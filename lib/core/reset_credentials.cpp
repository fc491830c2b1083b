#include <grp.h>
#include <unistd.h>

#include <cerrno>

#include "credentials_internal.h"
#include "vlibc/cred.h"

// The group always goes before the user: once root is given up the group
// cannot be changed any more.
int VLIBIResetCredentialsByPasswd(struct passwd pw, int temporary) {
  using vlibc::cred::ErrText;
  const int uid = static_cast<int>(pw.pw_uid);
  const int gid = static_cast<int>(pw.pw_gid);
  if (::initgroups(pw.pw_name, pw.pw_gid) != 0) {
    VLIBC_CRED_LOG("ERROR: initgroups(%s, %d) [%s]", pw.pw_name, gid, ErrText(errno).text);
    return 0;
  }
  if (temporary & 0xFF) {
    if (::getegid() != pw.pw_gid && ::setresgid(-1, pw.pw_gid, -1) != 0) {
      VLIBC_CRED_LOG("ERROR: setresgid(-1, %d, -1) [%s]", gid, ErrText(errno).text);
      return 0;
    }
    if (::geteuid() != pw.pw_uid && ::setresuid(-1, pw.pw_uid, -1) != 0) {
      VLIBC_CRED_LOG("ERROR: setresuid(-1, %d, -1) [%s]", uid, ErrText(errno).text);
      return 0;
    }
    return 1;
  }
  if (::setresgid(pw.pw_gid, pw.pw_gid, pw.pw_gid) != 0) {
    VLIBC_CRED_LOG("ERROR: setresgid(%d, %d, %d) [%s]", gid, gid, gid, ErrText(errno).text);
    return 0;
  }
  if (::setresuid(pw.pw_uid, pw.pw_uid, pw.pw_uid) != 0) {
    VLIBC_CRED_LOG("ERROR: setresuid(%d, %d, %d) [%s]", uid, uid, uid, ErrText(errno).text);
    return 0;
  }
  return 1;
}

int ResetCredentials(struct passwd pw, int temporary) {
  if (!vlibc::cred::PassGuard("ResetCredentials")) return 0;
  return VLIBIResetCredentialsByPasswd(pw, temporary);
}
