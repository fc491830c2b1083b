#include "platform/log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>
#include <string>

#include "platform/emu.h"
#include "platform/io.h"
#include "platform/root.h"

namespace vxm::log {
namespace {

std::mutex& Mu() {
  static std::mutex mu;
  return mu;
}
Sink& TheSink() {
  static Sink sink;
  return sink;
}
std::string& Ident() {
  static std::string ident = "updater";
  return ident;
}

}  // namespace

void SetIdent(const char* ident) {
  std::lock_guard<std::mutex> g(Mu());
  Ident() = ident ? ident : "";
}

Sink SetSink(Sink sink) {
  std::lock_guard<std::mutex> g(Mu());
  Sink old = std::move(TheSink());
  TheSink() = std::move(sink);
  return old;
}

void VSyslog(int priority, const char* fmt, va_list ap) {
  va_list copy;
  va_copy(copy, ap);
  int n = std::vsnprintf(nullptr, 0, fmt, copy);
  va_end(copy);
  std::string msg;
  if (n > 0) {
    msg.resize(static_cast<size_t>(n) + 1);
    std::vsnprintf(msg.data(), msg.size(), fmt, ap);
    msg.resize(static_cast<size_t>(n));
  }
  Sink sink;
  std::string ident;
  {
    std::lock_guard<std::mutex> g(Mu());
    sink = TheSink();
    ident = Ident();
  }
  if (sink) sink(priority, msg);
  if (OnRealMachine()) {
    ::syslog(priority, "%s", msg.c_str());
    return;
  }
  std::string line = "<" + std::to_string(priority) + "> " + ident + ": " + msg;
  while (!line.empty() && line.back() == '\n') line.pop_back();
  line += '\n';
  std::string dir = HostPath(emu::kEmuDir);
  (void)::mkdir(dir.c_str(), 0755);
  UniqueFd fd(::open((dir + "/syslog").c_str(),
                     O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644));
  if (!fd) return;
  // One write per line keeps lines whole when several processes log.
  (void)!::write(fd.get(), line.data(), line.size());
}

void Syslog(int priority, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  VSyslog(priority, fmt, ap);
  va_end(ap);
}

}  // namespace vxm::log
