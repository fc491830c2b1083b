// Opening a file that must be a regular file, for reading or for writing.
#pragma once

#include <sys/stat.h>

#include "platform/io.h"

namespace vlibc::file {

// Opens the path with `flags` without waiting on what stands there: a FIFO
// planted in a file's place is not waited on, and only a regular file (or,
// unless O_NOFOLLOW is given, a symbolic link to one) is handed back. The
// descriptor is close-on-exec and blocking; `st`, when given, receives its
// status. -1 with errno on failure: EISDIR for a folder, EINVAL for any
// other entry that is not a regular file.
int OpenRegular(const char* path, int flags, struct stat* st = nullptr);
// The same read-only, as a stream.
vxm::UniqueFile OpenRegularStream(const char* path, struct stat* st = nullptr);

// Opens the path write-only for appending, creating it (mode 0666 less the
// umask) when absent. A symbolic link is not followed, a FIFO is not
// waited on and an existing entry that is not a regular file is refused;
// a file with other names (a hard link) gives way to a new one.
// The descriptor is close-on-exec; -1 with errno on failure.
int OpenRegularAppend(const char* path);

}  // namespace vlibc::file
