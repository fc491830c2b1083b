#include <unicode/ucol.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "core/list_internal.h"
#include "core/unicode_internal.h"
#include "vlibc/errstate.h"
#include "vlibc/str.h"

namespace {
// The collator's key of the upper-cased text: keys compare bytewise as the
// case-insensitive comparison orders the strings.
bool CaseSortKey(UCollator* collator, const char* s, std::string* key) {
  VLIBIUnicodeBuffer upper;
  if (!VLIBIUnicodeUpperFromUTF8(s, &upper, "list_sort")) return false;
  int32_t n = ucol_getSortKey(collator, upper.data, upper.length, nullptr, 0);
  if (n <= 0) {
    VLIBCErrSet(VLIBC_ERR_UNICODE, "list_sort");
    return false;
  }
  key->resize(static_cast<size_t>(n));
  ucol_getSortKey(collator, upper.data, upper.length, reinterpret_cast<uint8_t*>(key->data()), n);
  return true;
}

void SortBytewise(VLIBSzList* list) {
  std::stable_sort(list->items, list->items + list->count, [list](uint32_t a, uint32_t b) {
    return std::strcmp(VLIBISzListStr(list, a), VLIBISzListStr(list, b)) < 0;
  });
}

// Keys are computed once per item rather than per comparison. A string the
// comparison cannot handle (not UTF-8) has no key; such strings go first in
// byte order, so the order stays total and the sort well defined.
bool SortUnicode(VLIBSzList* list) {
  UCollator* collator = VLIBCUnicodeOpenCollator();
  if (!collator) return false;
  struct Entry {
    bool keyed;
    std::string key;
    uint32_t item;
  };
  std::vector<Entry> entries(static_cast<size_t>(list->count));
  for (int i = 0; i < list->count; ++i) {
    Entry& e = entries[static_cast<size_t>(i)];
    e.item = list->items[i];
    e.keyed = CaseSortKey(collator, VLIBISzListStr(list, e.item), &e.key);
  }
  std::stable_sort(entries.begin(), entries.end(), [list](const Entry& a, const Entry& b) {
    if (a.keyed != b.keyed) return !a.keyed;
    if (a.keyed) return a.key < b.key;
    return std::strcmp(VLIBISzListStr(list, a.item), VLIBISzListStr(list, b.item)) < 0;
  });
  for (int i = 0; i < list->count; ++i) list->items[i] = entries[static_cast<size_t>(i)].item;
  return true;
}
}  // namespace

void VLIBCSzListSort(VLIBSzList* list, int mode) {
  if (!list || (mode != VLIBC_SZLIST_SORT_NONE && !VLIBISzListIsSortMode(mode))) {
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, "list_sort");
    return;
  }
  if (list->sortMode == VLIBC_SZLIST_SORT_NONE && mode != VLIBC_SZLIST_SORT_NONE) {
    VLIBISzListCompact(list);
    if (mode == VLIBC_SZLIST_SORT_STRCMP) {
      SortBytewise(list);
    } else {
      try {
        if (!SortUnicode(list)) return;
      } catch (const std::bad_alloc&) {
        VLIBCErrSet(VLIBC_ERR_OUT_OF_MEMORY, "list_sort");
        return;
      }
    }
  }
  list->sortMode = mode;
}
