// The one clock for sleeps and retry loops. Real waits are scaled by a
// factor that tests set (0 makes every wait return at once); a child
// process takes the factor from VXM_CLOCK_SCALE when it is set.
#pragma once

#include <chrono>

namespace vxm::clock {

void Sleep(std::chrono::milliseconds duration);
void SleepSeconds(unsigned seconds);

// Factor applied to every later wait; exported as VXM_CLOCK_SCALE so
// children wait the same way.
void SetScale(double scale);
double Scale();

}  // namespace vxm::clock
