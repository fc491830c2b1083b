// Syslog lines of the updater: error priority, "%s:%d " with the source
// name the line belongs to and the line number.
#pragma once

#include <syslog.h>

#include "platform/log.h"

inline constexpr const char* kSrcUpdater = "updater";
inline constexpr const char* kSrcUtil = "updater_util";
inline constexpr const char* kSrcHook = "updater_hook";
inline constexpr const char* kSrcHookPreLib = "updater_hook_pre_lib";

#define UPDT_LOG(src, fmt, ...) \
  vxm::log::Syslog(LOG_ERR, "%s:%d " fmt, (src), __LINE__, ##__VA_ARGS__)
