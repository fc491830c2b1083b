// The one clock behind every sleep and retry loop. Real waits are scaled
// by a factor that tests set (0: no wait at all); a child process takes
// the factor from VXM_CLOCK_SCALE when that is set.
#pragma once

#include <chrono>

namespace vxm::clock {

void Sleep(std::chrono::milliseconds duration);
void SleepSeconds(unsigned seconds);
// Also exported as VXM_CLOCK_SCALE, so children wait the same way.
void SetScale(double scale);

}  // namespace vxm::clock
