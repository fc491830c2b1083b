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

// Source names of the updater's syslog lines (the "%s:%d " prefix).
inline constexpr const char* kSrcUpdater = "updater";
inline constexpr const char* kSrcUtil = "updater_util";
inline constexpr const char* kSrcHook = "updater_hook";
inline constexpr const char* kSrcHookPreLib = "updater_hook_pre_lib";

}  // namespace vxm::log

// The prefixes of the system's syslog lines; every floor logs through these.
// The line number is that of the macro's first line.

// "%s:%d ": a source name and the line.
#define VXM_LOG_SRC(prio, src, fmt, ...) \
  VXM_LOG_SRC_LINE((prio), (src), __LINE__, fmt, ##__VA_ARGS__)
// The same for a helper that logs on behalf of its caller's line.
#define VXM_LOG_SRC_LINE(prio, src, line, fmt, ...) \
  vxm::log::Syslog((prio), "%s:%d " fmt, (src), (line), ##__VA_ARGS__)
// The error-level line that most failures write.
#define VXM_LOG_AT(src, fmt, ...) VXM_LOG_SRC(LOG_ERR, (src), fmt, ##__VA_ARGS__)

// "%s(%d): ": an operation's name and the line, as the flash code logs. The
// name is the one the line has always carried, which is not always the
// enclosing function's.
#define VXM_LOG_OP(prio, op, fmt, ...) \
  vxm::log::Syslog((prio), "%s(%d): " fmt, (op), __LINE__, ##__VA_ARGS__)
#define VXM_LOG_FUNC(prio, fmt, ...) VXM_LOG_OP((prio), __func__, fmt, ##__VA_ARGS__)
// "%s: ": an operation's name alone, as the flash steps report their end.
#define VXM_LOG_NAMED(prio, op, fmt, ...) vxm::log::Syslog((prio), "%s: " fmt, (op), ##__VA_ARGS__)

// "[HA-%s] %s:%d: ": the cluster library's level word, the file and the
// line, written by `write` (the cluster library's writer opens the log as
// the calling program first).
#define VXM_LOG_HA(write, prio, word, fmt, ...) \
  write((prio), "[HA-%s] %s:%d: " fmt, (word), __FILE_NAME__, __LINE__, ##__VA_ARGS__)
