#include <climits>
#include <cstring>
#include <string>

#include "core/list_internal.h"
#include "vlibc/errstate.h"

namespace {
// No block can give more room than this, so larger needs fail before any
// growth and every size below stays within 32 bits.
constexpr int64_t kMaxNeed = INT32_MAX - kSzListHeader;

bool InsideBlock(const VLIBSzList* list, const char* s) {
  const char* begin = reinterpret_cast<const char*>(list);
  return s >= begin && s < begin + list->size;
}
}  // namespace

int VLIBCSzListInsert(VLIBSzList** pList, int index, const char* str) {
  if (!pList || !*pList || !str || index < 0) {
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, "list_insert");
    return -1;
  }
  VLIBSzList* list = *pList;
  if (VLIBISzListIsSortMode(list->sortMode)) {
    const int found = VLIBISzListBSearch(list, str, 0, list->count - 1, list->sortMode);
    index = found >= 0 ? found : ~found;
  }
  const int64_t len = static_cast<int64_t>(std::strlen(str));
  const int64_t gap = index > list->count ? int64_t{index} - list->count : 0;
  const int64_t need = len + 5 + 4 * gap;
  if (need > kMaxNeed) {
    VLIBCErrSet(gap > 0 ? VLIBC_ERR_BAD_PARAM : VLIBC_ERR_OUT_OF_MEMORY, "list_insert");
    return -1;
  }
  // Growth frees the old block, which may hold the string being inserted.
  std::string copy;
  if (list->free < need && InsideBlock(list, str)) {
    copy.assign(str, static_cast<size_t>(len));
    str = copy.c_str();
  }
  while (list->free < need) {
    if (VLIBISzListExpand(pList) < 0) return -1;
    list = *pList;
  }
  list->top -= static_cast<uint32_t>(len + 1);
  std::memmove(VLIBISzListBytes(list) + list->top, str, static_cast<size_t>(len + 1));
  if (index < list->count) {
    std::memmove(&list->items[index + 1], &list->items[index],
                 sizeof(uint32_t) * static_cast<size_t>(list->count - index));
    ++list->count;
  } else {
    for (int i = list->count; i < index; ++i) list->items[i] = list->empty;
    list->count = index + 1;
  }
  list->items[index] = list->top;
  list->free -= static_cast<int32_t>(need);
  return index;
}

int VLIBCSzListPush(VLIBSzList** pList, const char* str) {
  if (!pList || !*pList) {
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, "list_insert");
    return -1;
  }
  return VLIBCSzListInsert(pList, (*pList)->count, str);
}

int VLIBCSzListPushFront(VLIBSzList** pList, const char* str) {
  return VLIBCSzListInsert(pList, 0, str);
}
