// The emulated MSys boot-flash driver for tests (docs/emulation.md, "MSys
// boot flash"): its state and the partition files /dev/mtd0 to /dev/mtd7.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/flash.h"
#include "support/root.h"

namespace vxm::test {

// Partition i of units[i] units of 16 KiB holding contents[i], then 0xFF;
// the driver's table gives contents[i]'s length as its data length.
void MakeMsys(const TestRoot& root, const std::vector<uint32_t>& units,
              const std::vector<std::string>& contents, const KeyValues& extra = {});
// A number list of the driver's state ("parts", "datalen").
std::vector<uint64_t> MsysState(const TestRoot& root, const std::string& key);

}  // namespace vxm::test
