#include "platform/clock.h"

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

namespace vxm::clock {
namespace {

double ScaleFromEnv() {
  const char* s = std::getenv("VXM_CLOCK_SCALE");
  if (!s || !*s) return 1.0;
  char* end = nullptr;
  double v = std::strtod(s, &end);
  return end && *end == '\0' && v >= 0 ? v : 1.0;
}

std::atomic<double>& Scale() {
  static std::atomic<double> scale{ScaleFromEnv()};
  return scale;
}

}  // namespace

void Sleep(std::chrono::milliseconds duration) {
  const double scale = Scale().load();
  if (scale <= 0 || duration.count() <= 0) return;
  std::this_thread::sleep_for(
      std::chrono::duration<double, std::milli>(static_cast<double>(duration.count()) * scale));
}

void SleepSeconds(unsigned seconds) { Sleep(std::chrono::seconds(seconds)); }

void SetScale(double scale) {
  if (scale < 0) scale = 0;
  Scale().store(scale);
  ::setenv("VXM_CLOCK_SCALE", std::to_string(scale).c_str(), 1);
}

}  // namespace vxm::clock
