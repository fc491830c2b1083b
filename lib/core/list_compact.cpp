/*
 * Drops placeholder items in place, keeping the others in order; each frees its 4-byte offset.
 */
#include "core/list_internal.h"

void VLIBISzListCompact(VLIBSzList* list) {
  int kept = 0;
  for (int i = 0; i < list->count; ++i) {
    if (!VLIBISzListIsPlaceholder(list, i)) list->items[kept++] = list->items[i];
  }
  list->free += 4 * (list->count - kept);
  list->count = kept;
}
