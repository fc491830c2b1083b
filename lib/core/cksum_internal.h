// The sample of a file whose entry the caller has already looked at.
#pragma once

#include <sys/stat.h>

#include <cstdint>

namespace vlibc::cksum {

// VLIBCCksumFileSample for a path whose lstat the caller holds (`st`):
// the checker looks at every listed entry before it samples it.
int SampleOf(const char* path, const struct stat& st, int64_t* position, int64_t* sample,
             int64_t* size);

}  // namespace vlibc::cksum
