/*
 * Looks up a key's value; the pointer leads into the hash's block, so a rebuild makes it invalid.
 */
#include "core/hash_internal.h"
#include "vlibc/errstate.h"

const char* VLIBCSzHashGet(const VLIBSzHash* hash, const char* key) {
  if (!hash || !key) {
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, "hash_get");
    return nullptr;
  }
  const int slot = VLIBISzHashLookup(hash, key);
  return slot < 0 ? nullptr : hash->slots[slot].value;
}
