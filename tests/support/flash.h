// Emulated NOR flash for tests: MTD partitions under a test root and RedBoot
// FIS directories built from records (docs/emulation.md, "MTD flash").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/root.h"

namespace vxm::test {

struct FisRecord {
  std::string name;  // cut to 16 bytes; not NUL-terminated when 16 long
  uint32_t address = 0;
  uint32_t size = 0;
  uint32_t datalen = 0;
};

// 256-byte records (name NUL-padded to 16 bytes, little-endian address,
// size and data length at 16, 24 and 32, the rest 0), then, with
// terminator, one record of 0xFF.
std::string FisDirectory(const std::vector<FisRecord>& records, bool terminator = true);

using KeyValues = std::vector<std::pair<std::string, std::string>>;

// A /dev/mtdN whose bytes are content padded with 0xFF to size, and its
// description (type, size, erase size, then extra keys such as fault knobs).
void MakeFlash(const TestRoot& root, std::string_view device, uint32_t size, uint32_t eraseSize,
               std::string_view content = {}, const KeyValues& extra = {});
std::string FlashKey(const TestRoot& root, std::string_view device, std::string_view key);
void SetFlashKey(const TestRoot& root, std::string_view device, std::string_view key,
                 std::string_view value);

// The flash template's partitions in order, with their devices.
inline constexpr const char* kTemplateParts[6] = {"RedBoot", "zImage",         "rd.gz",
                                                  "vendor",  "RedBoot Config", "FIS directory"};
// The images of the template's partitions in the patch.
inline constexpr const char* kTemplateFiles[6] = {
    "RedBoot.msys", "zImage", "rd.bin", "vendor", "RedBoot Config", "FIS directory"};
std::string TemplateDevice(size_t index);  // "/dev/mtd<index>"

// Records of the six template partitions laid out from address 0 one after
// the other, partition i taking blocks[i] erase blocks and holding
// datalen[i] bytes of data.
std::vector<FisRecord> TemplateRecords(uint32_t eraseSize, const std::vector<uint32_t>& blocks,
                                       const std::vector<uint32_t>& datalen);
// Makes /dev/mtd0../dev/mtd5 for the records (matched to the template by
// name); partition i holds datalen bytes of the letter 'a' + i, and the FIS
// directory's device holds the directory of all the records.
void MakeTemplateFlash(const TestRoot& root, uint32_t eraseSize,
                       const std::vector<FisRecord>& records);

}  // namespace vxm::test
