#include <sys/stat.h>

#include <cerrno>

#include "credentials_internal.h"
#include "platform/sys.h"
#include "vlibc/cred.h"

// Used right before exec: the tool gets its owner's real, effective and
// saved ids. A switch of the effective ids alone would leave root's real id
// to the tool, and with it the way back to root.
int VLIBIResetCredentialsByExecutable(const char* path, int followLinks) {
  using vlibc::cred::ErrText;
  if (!path) {
    VLIBC_CRED_LOG("ERROR: path shall NOT be NULL");
    return 0;
  }
  struct stat st;
  if ((followLinks ? vxm::sys::stat(path, &st) : vxm::sys::lstat(path, &st)) != 0) {
    VLIBC_CRED_LOG("ERROR: stat(%s) [%s]", path, ErrText(errno).text);
    return 0;
  }
  long size = 0;
  std::unique_ptr<char[]> buf = vlibc::cred::PasswdBuffer(&size);
  if (!buf) return 0;
  struct passwd pw;
  struct passwd* found = nullptr;
  int rc = ::getpwuid_r(st.st_uid, &pw, buf.get(), static_cast<size_t>(size), &found);
  if (!found) {
    VLIBC_CRED_LOG("ERROR: getpwuid(%d) [%s]", static_cast<int>(st.st_uid),
                   rc ? ErrText(rc).text : "UID not found");
    return 0;
  }
  return VLIBIResetCredentialsByPasswd(pw, 0);
}

int VLIBIResetCredentialsByExecutable(const std::string& path, int followLinks) {
  return VLIBIResetCredentialsByExecutable(path.c_str(), followLinks);
}

int ResetCredentialsByExecutable(const char* path, int followLinks) {
  if (!vlibc::cred::PassGuard("ResetCredentialsByExecutable")) return 0;
  return VLIBIResetCredentialsByExecutable(path, followLinks);
}

int ResetCredentialsByExecutable(const std::string& path, int followLinks) {
  return ResetCredentialsByExecutable(path.c_str(), followLinks);
}
