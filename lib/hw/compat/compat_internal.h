// The database lookup of the compatibility level, apart from the disk.
#pragma once

#include <json-c/json.h>

namespace vxm::hw {

// The level that the database's "disk_compatbility_info" object gives a
// model and firmware at a version text "build.nano": 2 for a model it
// does not list, 0 when the entry has no usable time line.
int ModelCompatibility(json_object* info, const char* model, const char* firmware,
                       const char* version);

}  // namespace vxm::hw
