#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "core/list_internal.h"
#include "vlibc/errstate.h"

namespace {
int64_t UsedBytes(const VLIBSzList* list) { return int64_t{list->size} - list->free; }

// A sorted list is searched in its own order, an unsorted one in mode.
bool Holds(const VLIBSzList* list, const char* str, int mode) {
  if (list->sortMode != VLIBC_SZLIST_SORT_NONE) {
    return VLIBISzListBSearch(list, str, 0, list->count - 1, list->sortMode) >= 0;
  }
  return VLIBISzListScan(list, str, mode) >= 0;
}

// A copy of the first list's items (placeholders left out) in a list of the
// given size, in the same order and mode.
VLIBSzList* Copy(const VLIBSzList* first, int64_t size) {
  VLIBSzList* copy = VLIBCSzListAlloc(static_cast<int>(std::min<int64_t>(size, INT32_MAX)));
  if (!copy) return nullptr;
  for (int i = 0; i < first->count; ++i) {
    if (VLIBISzListIsPlaceholder(first, i)) continue;
    if (VLIBCSzListPush(&copy, VLIBISzListStr(first, first->items[i])) < 0) {
      return VLIBCSzListFree(copy);
    }
  }
  copy->sortMode = first->sortMode;
  return copy;
}

// Adds to *pResult the items of second that it does not hold. false when an
// insertion fails.
bool Merge(VLIBSzList** pResult, const VLIBSzList* second, bool moveHeld) {
  const int firstMode = (*pResult)->sortMode;
  const int secondMode = second->sortMode;
  const int mode = firstMode != VLIBC_SZLIST_SORT_NONE    ? firstMode
                   : secondMode != VLIBC_SZLIST_SORT_NONE ? secondMode
                                                          : VLIBC_SZLIST_SORT_STRCMP;
  // With only the second list sorted, its items lead in its order: pos is the
  // end of that leading run.
  int pos = 0;
  for (int i = 0; i < second->count; ++i) {
    if (VLIBISzListIsPlaceholder(second, i)) continue;
    const char* s = VLIBISzListStr(second, second->items[i]);
    if (firstMode != VLIBC_SZLIST_SORT_NONE || secondMode == VLIBC_SZLIST_SORT_NONE) {
      // A sorted result takes the item at its sorted place.
      if (Holds(*pResult, s, mode)) continue;
      if (VLIBCSzListPush(pResult, s) < 0) return false;
      continue;
    }
    const int held = VLIBISzListScan(*pResult, s, mode);
    if (held < 0) {
      if (VLIBCSzListInsert(pResult, pos++, s) < 0) return false;
    } else if (held >= pos && moveHeld) {
      uint32_t* items = (*pResult)->items;
      std::rotate(items + pos, items + held, items + held + 1);
      ++pos;
    }
  }
  return true;
}
}  // namespace

VLIBSzList* VLIBCSzListOr(VLIBSzList** pFirst, const VLIBSzList* second, int flags) {
  if (!pFirst || !*pFirst || !second ||
      ((*pFirst)->sortMode != VLIBC_SZLIST_SORT_NONE &&
       second->sortMode != VLIBC_SZLIST_SORT_NONE && (*pFirst)->sortMode != second->sortMode)) {
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, "list_or");
    return nullptr;
  }
  // Growing the first list frees its block: a second list that is the same
  // block is read from a copy.
  VLIBSzList* alias = nullptr;
  if (second == *pFirst) {
    alias = static_cast<VLIBSzList*>(std::malloc(static_cast<size_t>(second->size)));
    if (!alias) {
      VLIBCErrSet(VLIBC_ERR_OUT_OF_MEMORY, "list_or");
      return nullptr;
    }
    std::memcpy(alias, second, static_cast<size_t>(second->size));
    second = alias;
  }
  VLIBSzList* result = nullptr;
  if (flags == VLIBC_SZLIST_OR_NEW) {
    VLIBSzList* fresh = Copy(*pFirst, UsedBytes(*pFirst) + UsedBytes(second));
    if (fresh && !Merge(&fresh, second, false)) fresh = VLIBCSzListFree(fresh);
    result = fresh;
  } else {
    VLIBISzListCompact(*pFirst);
    if (Merge(pFirst, second, flags == 0)) result = *pFirst;
  }
  std::free(alias);
  return result;
}
