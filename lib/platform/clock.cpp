#include "platform/clock.h"

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

namespace vxm::clock {
namespace {

double FromEnvironment() {
  const char* v = std::getenv("VXM_CLOCK_SCALE");
  if (!v || !*v) return 1.0;
  char* end = nullptr;
  double d = std::strtod(v, &end);
  return (*end || d < 0) ? 1.0 : d;
}

std::atomic<double>& Factor() {
  static std::atomic<double> factor{FromEnvironment()};
  return factor;
}

}  // namespace

// Exported too, so that children started later wait the same way.
void SetScale(double scale) {
  Factor() = scale < 0 ? 0 : scale;
  ::setenv("VXM_CLOCK_SCALE", std::to_string(Factor().load()).c_str(), 1);
}

double Scale() { return Factor(); }

void Sleep(std::chrono::milliseconds duration) {
  const double scaled = static_cast<double>(duration.count()) * Scale();
  if (scaled <= 0) return;
  // sleep_for resumes after signals until the whole time has passed.
  std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(scaled));
}

void SleepSeconds(unsigned seconds) { Sleep(std::chrono::seconds(seconds)); }

}  // namespace vxm::clock
