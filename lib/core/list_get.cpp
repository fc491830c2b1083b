#include "core/list_internal.h"
#include "vlibc/errstate.h"

const char* VLIBCSzListGet(const VLIBSzList* list, int index) {
  if (!list || index < 0 || index >= list->count) {
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, "list_get");
    return nullptr;
  }
  return VLIBISzListStr(list, list->items[index]);
}
