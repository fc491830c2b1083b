// Opening a file that must be a regular file for writing.
#pragma once

namespace vlibc::file {

// Opens the path write-only for appending, creating it (mode 0666 less the
// umask) when absent. A symbolic link is not followed, a FIFO is not
// waited on and an existing entry that is not a regular file is refused. The descriptor is close-on-exec; -1 with errno on failure.
int OpenRegularAppend(const char* path);

}  // namespace vlibc::file
