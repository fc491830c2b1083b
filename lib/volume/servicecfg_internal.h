// Shared by the service configuration sources.
#pragma once

#include <json-c/json.h>
#include <syslog.h>

#include <memory>

#include "platform/log.h"
#include "vlibc/errstate.h"

namespace vxm::service {

struct JsonPut {
  void operator()(json_object* o) const { json_object_put(o); }
};
using JsonPtr = std::unique_ptr<json_object, JsonPut>;

// The argument-check line of the service library; sets the bad-parameter
// code.
inline void BadArg(const char* src, int line, const char* condition) {
  VXM_LOG_SRC_LINE(LOG_ERR, src, line, "Invaild Argument (%s)=[%d]\n", condition, 0);
  VLIBCErrSetEx(VLIBC_ERR_BAD_PARAM, src, line);
}

}  // namespace vxm::service
