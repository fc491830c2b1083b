#include "platform/clock.h"

#include <cstdlib>
#include <string>
#include <thread>

namespace vxm::clock {
namespace {

double& ScaleStorage() {
  static double scale = [] {
    const char* env = std::getenv("VXM_CLOCK_SCALE");
    if (!env || !*env) return 1.0;
    char* end = nullptr;
    double v = std::strtod(env, &end);
    return end && *end == '\0' && v >= 0 ? v : 1.0;
  }();
  return scale;
}

}  // namespace

double Scale() { return ScaleStorage(); }

void SetScale(double scale) {
  if (scale < 0) scale = 0;
  ScaleStorage() = scale;
  ::setenv("VXM_CLOCK_SCALE", std::to_string(scale).c_str(), 1);
}

void Sleep(std::chrono::milliseconds duration) {
  const double scaled = static_cast<double>(duration.count()) * Scale();
  if (scaled <= 0) return;
  // sleep_for resumes after signals, so the wait is never cut short.
  std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(scaled));
}

void SleepSeconds(unsigned seconds) { Sleep(std::chrono::seconds(seconds)); }

}  // namespace vxm::clock
