// Shared by the credential switches.
#pragma once

#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

#include "platform/log.h"

namespace vlibc::cred {

constexpr int kLogPriority = LOG_AUTH | LOG_ERR;

#define VLIBC_CRED_LOG(...) vxm::log::Syslog(vlibc::cred::kLogPriority, __VA_ARGS__)

// The system library's text for an error number.
struct ErrText {
  explicit ErrText(int err) : text(::strerror_r(err, buf, sizeof buf)) {}
  char buf[8192];
  const char* text;
};

// A buffer for getpwnam_r / getpwuid_r, sized as the system suggests;
// nullptr (logged) when it cannot be had.
inline std::unique_ptr<char[]> PasswdBuffer(long* size) {
  *size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  if (*size == -1) *size = 16384;
  std::unique_ptr<char[]> buf(new (std::nothrow) char[static_cast<size_t>(*size)]);
  if (!buf) VLIBC_CRED_LOG("ERROR: malloc(%ld) [%s]", *size, ErrText(ENOMEM).text);
  return buf;
}

// Runs the guard for a public entry; logs its refusal line.
bool PassGuard(const char* entry);

}  // namespace vlibc::cred
