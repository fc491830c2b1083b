#include "core/hash_internal.h"
#include "vlibc/errstate.h"

// The slot keeps its value pointer: a removed key does not end the probe
// chains that pass through it.
const char* VLIBCSzHashRemoveKey(VLIBSzHash* hash, const char* key) {
  if (!hash || !key) {
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, "hash_remove_key");
    return nullptr;
  }
  const int slot = VLIBISzHashLookup(hash, key);
  if (slot < 0) return nullptr;
  hash->slots[slot].key = nullptr;
  --hash->count;
  return hash->slots[slot].value;
}
