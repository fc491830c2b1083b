// System V semaphores that serve as locks between processes: a set of one
// semaphore, 1 when free.
#pragma once

#include <sys/types.h>

#include <optional>

namespace vxm::sem {

// The set of the platform key `key` (mapped through vxm::sys::semKey). A
// set made here gets the permission bits `mode` and the count 1; one that
// exists already is opened with `mode`, and that open's answer is the id
// as it comes (-1 when it failed: the caller's first operation fails and
// says so). nullopt, errno set, when no set could be made or a new one
// could not be set to 1.
std::optional<int> GetOrCreate(key_t key, int mode);

}  // namespace vxm::sem
