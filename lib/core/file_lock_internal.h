// Shared by the lock-table and lock-by-file operations.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

#include "platform/io.h"

namespace vlibc::lock {

// Tries `pass` once, then every 50 ms until about `timeout` seconds have
// gone (timeout x 20 + 1 tries); -1 tries for ever, 0 once. Stops early
// when the pass returns true.
template <typename Pass>
bool RetryPasses(int timeout, Pass&& pass) {
  const long long tries = timeout == -1 ? -1 : std::max(1LL, timeout * 20LL + 1);
  for (long long i = 0; tries < 0 || i < tries; ++i) {
    if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (pass()) return true;
  }
  return false;
}

using vxm::UniqueFd;

}  // namespace vlibc::lock
