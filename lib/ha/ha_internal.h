// Shared inside the cluster library: the log line's prefix and the
// priority boost of the storage pages.
#pragma once

#include <syslog.h>

#include "ha/ha.h"
#include "platform/log.h"

// "[HA-LEVEL] file:line: " in front of every message.
#define HA_LOG_AT(prio, word, fmt, ...) VXM_LOG_HA(HALog, (prio), (word), fmt, ##__VA_ARGS__)
#define HA_ERR(fmt, ...) HA_LOG_AT(LOG_ERR, "ERROR", fmt, ##__VA_ARGS__)
#define HA_WARN(fmt, ...) HA_LOG_AT(LOG_WARNING, "WARN", fmt, ##__VA_ARGS__)
#define HA_NOTICE(fmt, ...) HA_LOG_AT(LOG_NOTICE, "NOTICE", fmt, ##__VA_ARGS__)
#define HA_INFO(fmt, ...) HA_LOG_AT(LOG_INFO, "INFO", fmt, ##__VA_ARGS__)
#define HA_DEBUG(fmt, ...) HA_LOG_AT(LOG_DEBUG, "DEBUG", fmt, ##__VA_ARGS__)
// An argument error: the system's text for EINVAL.
#define HA_ERR_EINVAL() HA_ERR("%s", "Invalid argument")

namespace ha {

struct Priority {
  int nice = 0;
  int ioprio = 0;
  int oomScoreAdj = HA_PRIO_NOT_READ;
  int oomAdj = HA_PRIO_NOT_READ;
};

inline constexpr Priority kBoost{-15, 1 << 13, -900, -13};

// Raises the priority of a qualifying process for its lifetime and puts
// the saved values back on every way out.
class PriorityBoost {
 public:
  PriorityBoost();
  ~PriorityBoost();
  PriorityBoost(const PriorityBoost&) = delete;
  PriorityBoost& operator=(const PriorityBoost&) = delete;
  bool active() const { return active_; }

 private:
  Priority saved_;
  bool active_ = false;
};

// The system's host name up to the first dot into 64 bytes, under the
// core's shared host-name lock: 1 a name, 0 empty, -1 with the core error.
int SystemHostname(char* buf);

}  // namespace ha
