/*
 * Moves a list into a block of twice the size, packing its strings against the new end. The old
 * block is freed on success, so string pointers into it no longer hold; on failure the list is
 * left as it was.
 */
#include <climits>
#include <cstdlib>
#include <cstring>

#include "core/list_internal.h"
#include "vlibc/errstate.h"

int VLIBISzListExpand(VLIBSzList** pList) {
  VLIBSzList* old = *pList;
  if (old->size > INT32_MAX / 2) {
    VLIBCErrSet(VLIBC_ERR_OUT_OF_MEMORY, "list_expand");
    return -1;
  }
  const int32_t size = old->size * 2;
  auto* list = static_cast<VLIBSzList*>(std::malloc(static_cast<size_t>(size)));
  if (!list) {
    VLIBCErrSet(VLIBC_ERR_OUT_OF_MEMORY, "list_expand");
    return -1;
  }
  list->size = size;
  list->count = old->count;
  list->sortMode = old->sortMode;
  list->empty = static_cast<uint32_t>(size - 1);
  char* bytes = VLIBISzListBytes(list);
  bytes[list->empty] = '\0';
  uint32_t top = static_cast<uint32_t>(size);
  for (int i = 0; i < old->count; ++i) {
    // A placeholder is known by its offset, which moves with the block's size, so it is pointed at
    // the new last byte, not copied as a string.
    if (VLIBISzListIsPlaceholder(old, i)) {
      list->items[i] = list->empty;
      continue;
    }
    const char* s = VLIBISzListStr(old, old->items[i]);
    const size_t n = std::strlen(s) + 1;
    top -= static_cast<uint32_t>(n);
    std::memcpy(bytes + top, s, n);
    list->items[i] = top;
  }
  list->top = top;
  // What lies between the last item offset and the lowest string is free.
  list->free = static_cast<int32_t>(top) - kSzListHeader - 4 * list->count;
  std::free(old);
  *pList = list;
  return 0;
}
