/*
 * Adds a pair to a hash or changes the value of a present key, returning the slot or -1. A value
 * no longer than the current one is written over it; a longer one takes new room in the string
 * area, and the old bytes lie unused until a rebuild. Preparing room may replace the block, so the
 * slot is looked up again whenever *pHash has changed.
 */
#include <climits>
#include <cstring>
#include <string>

#include "core/hash_internal.h"
#include "vlibc/errstate.h"

namespace {
// A rebuild frees the block, which may hold the caller's key or value.
const char* OutsideBlock(const VLIBSzHash* hash, const char* s, std::string* copy) {
  if (!VLIBISzHashHolds(hash, s)) return s;
  copy->assign(s);
  return copy->c_str();
}

// Stores a longer value of the key in slot at next.
int VLIBISzHashReplaceValue(VLIBSzHash** pHash, int slot, const char* key, const char* value) {
  const size_t valueSize = std::strlen(value) + 1;
  VLIBSzHash* hash = *pHash;
  if (VLIBISzHashPrepare(pHash, static_cast<int64_t>(valueSize)) < 0) return -1;
  if (*pHash != hash) {
    hash = *pHash;
    // The rebuild carried the key over with its old value, so this finds the key's own slot, not a
    // free one.
    slot = VLIBISzHashInsertSlot(hash, key);
  }
  std::memcpy(hash->next, value, valueSize);
  hash->slots[slot].value = hash->next;
  hash->next += valueSize;
  hash->free -= static_cast<int32_t>(valueSize);
  return slot;
}
}  // namespace

int VLIBCSzHashSetValue(VLIBSzHash** pHash, const char* key, const char* value) {
  if (!pHash || !*pHash || !key || !value) {
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, "hash_set_value");
    return -1;
  }
  VLIBSzHash* hash = *pHash;
  std::string keyCopy, valueCopy;
  key = OutsideBlock(hash, key, &keyCopy);
  value = OutsideBlock(hash, value, &valueCopy);
  const size_t keyLength = std::strlen(key);
  const size_t valueLength = std::strlen(value);
  // No string area is larger than 32 bits can count.
  if (keyLength + valueLength + 2 > static_cast<size_t>(INT32_MAX)) {
    VLIBCErrSet(VLIBC_ERR_OUT_OF_MEMORY, "hash_set_value");
    return -1;
  }
  int slot = VLIBISzHashInsertSlot(hash, key);
  if (slot < 0) {
    VLIBCErrSet(VLIBC_ERR_OUT_OF_MEMORY, "hash_set_value");
    return -1;
  }
  if (hash->slots[slot].key) {
    char* stored = hash->slots[slot].value;
    // The limit is the current value's length, not the room it once had: after "abcdef" is cut to
    // "ab", "abc" needs new room.
    if (valueLength <= std::strlen(stored)) {
      std::memmove(stored, value, valueLength + 1);
      return slot;
    }
    return VLIBISzHashReplaceValue(pHash, slot, key, value);
  }
  // Both NULs count: "ab" with "xyz" needs 2 + 3 + 2 = 7 bytes.
  if (VLIBISzHashPrepare(pHash, static_cast<int64_t>(keyLength + valueLength + 2)) < 0) return -1;
  if (*pHash != hash) {
    hash = *pHash;
    slot = VLIBISzHashInsertSlot(hash, key);
  }
  VLIBISzHashPut(hash, slot, key, value);
  return slot;
}
