/*
 * Allocates, frees and resets string lists held in one block, where item offsets grow up from the
 * header and strings grow down from the end.
 */
#include <algorithm>
#include <cstdlib>

#include "core/list_internal.h"
#include "vlibc/errstate.h"

VLIBSzList* VLIBCSzListAlloc(int size) {
  size = std::max(size, 512);
  auto* list = static_cast<VLIBSzList*>(std::malloc(static_cast<size_t>(size)));
  if (!list) {
    VLIBCErrSet(VLIBC_ERR_OUT_OF_MEMORY, "list_alloc");
    return nullptr;
  }
  list->size = size;
  list->sortMode = VLIBC_SZLIST_SORT_NONE;
  return VLIBCSzListReset(list);
}

VLIBSzList* VLIBCSzListFree(VLIBSzList* list) {
  std::free(list);
  return nullptr;
}

VLIBSzList* VLIBCSzListReset(VLIBSzList* list) {
  if (!list) return nullptr;
  list->count = 0;
  // With no items, everything past the header is free. In a 512-byte list top starts at 512 and
  // empty is 511.
  list->free = list->size - kSzListHeader;
  list->top = static_cast<uint32_t>(list->size);
  // The first string stored ends on this byte, so it stays a NUL.
  list->empty = static_cast<uint32_t>(list->size - 1);
  VLIBISzListBytes(list)[list->empty] = '\0';
  return list;
}
