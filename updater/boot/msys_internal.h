// Shared by the MSys write and rollback.
#pragma once

#include <cstdint>
#include <string>

namespace updt::boot {

// The saved copy of a partition in the patch's backup folder.
std::string MSysBackupCopy(const std::string& partition);
// Copies an image onto /dev/mtd<index> with dd, logging the command under
// the operation's name; then the progress and the finish line.
int MSysWritePartition(const std::string& image, int index, const char* part, const char* operation,
                       bool operationInLog);
// Re-partitions the device into the sizes of the first 8 rows or records.
int MSysRepartition(const uint32_t (&sizes)[8], const char* operation);

}  // namespace updt::boot
