#include "core/list_internal.h"
#include "vlibc/errstate.h"

namespace {
// A list sorted in the other order cannot be searched with this one.
int Find(const VLIBSzList* list, const char* str, int mode, int refused) {
  if (!list || !str || list->sortMode == refused) {
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, "list_find");
    return -1;
  }
  if (list->sortMode == mode) {
    const int found = VLIBISzListBSearch(list, str, 0, list->count - 1, mode);
    return found >= 0 ? found : -1;
  }
  return VLIBISzListScan(list, str, mode);
}
}  // namespace

int VLIBCSzListFind(const VLIBSzList* list, const char* str) {
  return Find(list, str, VLIBC_SZLIST_SORT_STRCMP, VLIBC_SZLIST_SORT_UNICODE_CASE);
}

int VLIBCSzListCaseFind(const VLIBSzList* list, const char* str) {
  return Find(list, str, VLIBC_SZLIST_SORT_UNICODE_CASE, VLIBC_SZLIST_SORT_STRCMP);
}
