/*
 * Compares list strings and finds them, by binary search in a list sorted in the same mode or by a
 * scan in any order.
 */
#include <cstring>

#include "core/list_internal.h"
#include "vlibc/str.h"

int VLIBISzListCompare(int mode, const char* a, const char* b) {
  if (mode == VLIBC_SZLIST_SORT_UNICODE_CASE) return VLIBCUnicodeUTF8StrCaseCmp(a, b);
  // strcmp results are folded to -1, 0 or 1, so the -2 that stops the binary search can come only
  // from the Unicode comparison.
  const int r = std::strcmp(a, b);
  return (r > 0) - (r < 0);
}

int VLIBISzListBSearch(const VLIBSzList* list, const char* str, int low, int high, int mode) {
  while (low <= high) {
    // low and high are item indices, far below INT_MAX / 2.
    const int mid = (low + high) / 2;
    const int r = VLIBISzListCompare(mode, str, VLIBISzListStr(list, list->items[mid]));
    if (r == -2) break;
    if (r == 0) return mid;
    if (r < 0) {
      high = mid - 1;
    } else {
      low = mid + 1;
    }
  }
  // low is where the string would be inserted; the complement is negative even for 0: position 0
  // gives -1, position 3 gives -4.
  return ~low;
}

int VLIBISzListScan(const VLIBSzList* list, const char* str, int mode) {
  for (int i = 0; i < list->count; ++i) {
    if (VLIBISzListIsPlaceholder(list, i)) continue;
    if (VLIBISzListCompare(mode, str, VLIBISzListStr(list, list->items[i])) == 0) return i;
  }
  return -1;
}
