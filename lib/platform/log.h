// Syslog lines. On the real machine they go to syslog(3); under a test root
// they are appended to /.emu/syslog there, one line per message:
//   "<PRIORITY> IDENT: MESSAGE"
// Tests may also install an in-process sink that sees every line.
#pragma once

#include <syslog.h>

#include <cstdarg>
#include <functional>
#include <string>

namespace vxm::log {

void SetIdent(const char* ident);
void Syslog(int priority, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void VSyslog(int priority, const char* fmt, va_list ap);

using Sink = std::function<void(int priority, const std::string& message)>;
// Installs a sink (empty to remove); returns the previous one.
Sink SetSink(Sink sink);

// Source names of the updater's syslog lines; VXM_LOG_AT puts one and the
// line number in front of the message: "%s:%d ".
inline constexpr const char* kSrcUpdater = "updater";
inline constexpr const char* kSrcUtil = "updater_util";
inline constexpr const char* kSrcHook = "updater_hook";
inline constexpr const char* kSrcHookPreLib = "updater_hook_pre_lib";

}  // namespace vxm::log

#define VXM_LOG_AT(src, fmt, ...) \
  vxm::log::Syslog(LOG_ERR, "%s:%d " fmt, (src), __LINE__, ##__VA_ARGS__)
