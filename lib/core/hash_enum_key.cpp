/*
 * Counts the present keys and, when a list is given, pushes them in slot order, which is not the
 * order of insertion.
 */
#include "core/hash_internal.h"
#include "vlibc/errstate.h"

int VLIBCSzHashEnumKey(const VLIBSzHash* hash, VLIBSzList** pList) {
  if (!hash) {
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, "hash_enum_key");
    return -1;
  }
  if (hash->count == 0) return 0;
  int keys = 0;
  for (int i = 0; i < hash->capacity; ++i) {
    const char* key = hash->slots[i].key;
    if (!key) continue;
    if (pList && VLIBCSzListPush(pList, key) < 0) return -1;
    ++keys;
  }
  return keys;
}
