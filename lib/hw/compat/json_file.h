// JSON files of the hardware library's databases, parsed as they stream in.
#pragma once

#include <json-c/json.h>

#include <memory>
#include <string>

namespace vxm::hw {

struct JsonPut {
  void operator()(json_object* o) const { json_object_put(o); }
};
using JsonPtr = std::unique_ptr<json_object, JsonPut>;

// The parsed file (a platform path); null when it can't be read or holds
// no complete JSON value.
JsonPtr LoadJsonFile(const char* path);
// The object as one line of JSON text, for log lines.
std::string JsonText(json_object* o);

}  // namespace vxm::hw
