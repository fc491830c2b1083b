// Shared by the boot-device code of the updater.
#pragma once

#include <string>

#include "updater/updt_log.h"

// "%s:%d " with the source name and line, at error level.
#define UPDT_BOOT_LOG(fmt, ...) UPDT_LOG(kSrcUtil, fmt, ##__VA_ARGS__)
// "%s(%d): " with the operation's name, as the flash code logs.
#define UPDT_FLASH_LOG(fmt, ...) VXM_LOG_FUNC(LOG_ERR, fmt, ##__VA_ARGS__)
// UPDT_BOOT_LOG's prefix and "(op) ": a flash step's line, op naming the
// operation it is logged for (also from that operation's helpers).
#define FLASH_STEP_LOG(op, fmt, ...) UPDT_BOOT_LOG("(%s) " fmt, (op), ##__VA_ARGS__)

namespace updt::boot {

inline std::string Join(const std::string& a, const std::string& b) { return a + "/" + b; }

// A platform path exists (stat succeeds).
bool Exists(const std::string& path);

// The boot partition tried again: after an install its verification, for
// a restore its mount. At most five tries, five seconds apart.
inline constexpr int kBootPartitionTries = 5;
inline constexpr unsigned kBootPartitionPauseSeconds = 5;

// The wait before the boot partition is mounted again: the test clock's,
// or the sleep a test set (UPDTSetBootSleep).
void BootPartitionPause();

}  // namespace updt::boot
