// Pieces the disk operations share; not part of the library's face.
#pragma once

#include <syslog.h>

#include <string>
#include <string_view>
#include <vector>

#include "hw/hw.h"
#include "platform/log.h"

namespace vxm::hw {

// The path with each ".." taken from the folder the path has reached,
// links followed, as the kernel walks it ("/sys/block/sda/../.." is two
// folders above sda's real block folder). "" when a folder on the way is
// missing. Lexical resolution would land somewhere else in sysfs.
std::string PhysicalPath(std::string_view path);
// The matches of a glob pattern whose ".." are walked physically, sorted.
// Gives glob's own result code (GLOB_NOMATCH when nothing matched).
int PhysicalGlob(const std::string& pattern, std::vector<std::string>* matches);

// What "/dev/%s" scans from a path: the text after "/dev/" up to white
// space; "" when the path does not begin with "/dev/".
std::string DevScanName(const char* path);
// The text after the last '/'.
std::string LastComponent(std::string_view path);
// Calls visit(part) for each non-empty run of `text` between separators,
// in order, until visit answers false; false when it did.
template <typename Visit>
bool ForEachPart(std::string_view text, char sep, Visit&& visit) {
  size_t i = 0;
  while (i < text.size()) {
    size_t j = text.find(sep, i);
    if (j == std::string_view::npos) j = text.size();
    std::string_view part = text.substr(i, j - i);
    i = j + 1;
    if (!part.empty() && !visit(part)) return false;
  }
  return true;
}

// Whole-word membership in a blank-separated list.
bool ListHasWord(std::string_view list, std::string_view word);
// The argument-check line: "%s:%d Invaild Argument (%s)=[%d]\n" and 0x0D00.
void BadArgument(const char* src, int line, const char* condition);

// Per-process answers, forgotten for tests.
void ResetPortMasks();
void ResetDmMajor();

// The status-debug section of a disk serial: 1 with the key's value in
// the 128-byte buffer, 0 absent or disabled, -1 on a read error.
int StatusDebugLookup(const char* serial, const char* key, char* value);
// The typed conversions of a status-debug value.
int StatusDebugSmartTest(const char* text, int* code);
int StatusDebugInt(const char* text, int* value);
int StatusDebugSmartInfo(const char* text, VORNDiskSmartInfo** list);

}  // namespace vxm::hw
