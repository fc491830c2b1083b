// Syslog lines. On the real machine they go to syslog(3); under a test root
// they are appended to /.emu/syslog there, one line per message:
//   "<PRIORITY> IDENT: MESSAGE"
// Tests may also install an in-process sink that sees every line.
#pragma once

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

}  // namespace vxm::log
