// Stand-ins for operations that are not built yet: each says so in the log
// and fails, so that nothing passes for done.
#pragma once

#include "updater/updt_log.h"

#define UPDT_NOT_BUILT(name) UPDT_LOG(kSrcUpdater, "%s: not built", (name))
