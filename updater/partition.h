// Geometry of the first disk's partitions, as the partition tool reports it.
#pragma once

#include <cstdint>

// Size in 512-byte sectors of partition `part` of `disk` ("sda" or
// "/dev/sda"), or -1; start and id are written only on success.
int64_t RCPartitionConfigs(int part, const char* disk, uint64_t* start, int* id);
