// Geometry of the first disk's partitions, as the partition tool reports it.
#pragma once

#include <cstdint>

// Size in 512-byte sectors of partition `part` of `disk` ("sda" or
// "/dev/sda"), or -1; start and id are written only on success.
int64_t RCPartitionConfigs(int part, const char* disk, uint64_t* start, int* id);

// 1 when the system partition can take `needKB` KiB and the margin, 0 when
// it cannot or its size cannot be read.
int UPDTCheckSysPartitionSize(int64_t needKB);
// 1 when a system partition of `sectors` counts as resizable, else 0.
int UPDTCheckSysPartitionResizable(int64_t sectors);
