// Steps shared by the string-list operations.
#pragma once

#include <cstdint>

#include "vlibc/szlist.h"

// Header bytes; every item adds four more.
inline constexpr int32_t kSzListHeader = static_cast<int32_t>(sizeof(VLIBSzList));
static_assert(sizeof(VLIBSzList) == 24, "the list header is six 32-bit words");

inline const char* VLIBISzListStr(const VLIBSzList* list, uint32_t offset) {
  return reinterpret_cast<const char*>(list) + offset;
}
inline char* VLIBISzListBytes(VLIBSzList* list) { return reinterpret_cast<char*>(list); }
// A gap filler: an item that holds no string of its own.
inline bool VLIBISzListIsPlaceholder(const VLIBSzList* list, int i) {
  return list->items[i] == list->empty;
}
inline bool VLIBISzListIsSortMode(int mode) {
  return mode == VLIBC_SZLIST_SORT_STRCMP || mode == VLIBC_SZLIST_SORT_UNICODE_CASE;
}

// Compares in the order of a sort mode (strcmp for 1, the case-insensitive
// Unicode order for 0x10): -1, 0 or 1; -2 when the Unicode comparison fails.
int VLIBISzListCompare(int mode, const char* a, const char* b);
// Searches items low..high of a list sorted in mode: the index of an equal
// item, else the complement of the insertion point.
int VLIBISzListBSearch(const VLIBSzList* list, const char* str, int low, int high, int mode);
// The first item equal to str in mode, placeholders left out, or -1; a
// Unicode error counts as unequal.
int VLIBISzListScan(const VLIBSzList* list, const char* str, int mode);
// Doubles the block, re-packing the strings; 0, or -1 with the old block kept.
int VLIBISzListExpand(VLIBSzList** pList);
// Drops the placeholder items.
void VLIBISzListCompact(VLIBSzList* list);
