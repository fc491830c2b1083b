#include <cstring>

#include "core/list_internal.h"
#include "vlibc/errstate.h"

const char* VLIBCSzListRemove(VLIBSzList* list, int index) {
  if (!list || index < 0 || index >= list->count) {
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, "list_remove");
    return nullptr;
  }
  const char* s = VLIBISzListStr(list, list->items[index]);
  std::memmove(&list->items[index], &list->items[index + 1],
               sizeof(uint32_t) * static_cast<size_t>(list->count - index - 1));
  --list->count;
  list->free += 4;
  return s;
}

const char* VLIBCSzListRemoveHead(VLIBSzList* list) { return VLIBCSzListRemove(list, 0); }

const char* VLIBCSzListRemoveTail(VLIBSzList* list) {
  return VLIBCSzListRemove(list, list ? list->count - 1 : -1);
}
