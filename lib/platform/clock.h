// The one clock behind every sleep and retry pause. Tests shorten it: the
// real wait is the asked one times a scale (1 by default), set in-process
// or, for child processes, from the environment variable VXM_CLOCK_SCALE.
#pragma once

#include <chrono>

namespace vxm::clock {

// 0 makes every wait return at once.
void SetScale(double scale);
double Scale();

void Sleep(std::chrono::milliseconds duration);
void SleepSeconds(unsigned seconds);

}  // namespace vxm::clock
