// Syslog lines of the updater: error priority, "%s:%d " with the source
// name the line belongs to and the line number.
#pragma once

#include "platform/log.h"

using vxm::log::kSrcHook;
using vxm::log::kSrcHookPreLib;
using vxm::log::kSrcUpdater;
using vxm::log::kSrcUtil;

#define UPDT_LOG VXM_LOG_AT
