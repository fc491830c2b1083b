#include "credentials_internal.h"
#include "vlibc/cred.h"

int VLIBIResetCredentialsByName(const char* name, int temporary) {
  using vlibc::cred::ErrText;
  long size = 0;
  std::unique_ptr<char[]> buf = vlibc::cred::PasswdBuffer(&size);
  if (!buf) return 0;
  struct passwd pw;
  struct passwd* found = nullptr;
  int rc = name ? ::getpwnam_r(name, &pw, buf.get(), static_cast<size_t>(size), &found) : 0;
  if (!found) {
    VLIBC_CRED_LOG("ERROR: getpwnam(%s) [%s]", name ? name : "(null)",
                   rc ? ErrText(rc).text : "Name not found");
    return 0;
  }
  return VLIBIResetCredentialsByPasswd(pw, temporary);
}

int VLIBIResetCredentialsByName(const std::string& name, int temporary) {
  return VLIBIResetCredentialsByName(name.c_str(), temporary);
}

int ResetCredentialsByName(const char* name, int temporary) {
  if (!vlibc::cred::PassGuard("ResetCredentialsByName")) return 0;
  return VLIBIResetCredentialsByName(name, temporary);
}

int ResetCredentialsByName(const std::string& name, int temporary) {
  return ResetCredentialsByName(name.c_str(), temporary);
}
