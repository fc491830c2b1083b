/*
 * Stores pairs in a hash's block and moves them to a new block when slots or string bytes run
 * short. A rebuild copies only the present pairs and frees the old block, so string pointers and
 * slot numbers taken before it no longer hold.
 */
#include <cstring>

#include "core/hash_internal.h"
#include "vlibc/errstate.h"

void VLIBISzHashPut(VLIBSzHash* hash, int slot, const char* key, const char* value) {
  const size_t keySize = std::strlen(key) + 1;
  const size_t valueSize = std::strlen(value) + 1;
  char* next = hash->next;
  std::memcpy(next, key, keySize);
  std::memcpy(next + keySize, value, valueSize);
  hash->slots[slot].key = next;
  hash->slots[slot].value = next + keySize;
  hash->next = next + keySize + valueSize;
  hash->free -= static_cast<int32_t>(keySize + valueSize);
  ++hash->count;
}

int VLIBISzHashPrepare(VLIBSzHash** pHash, int64_t need) {
  const VLIBSzHash* hash = *pHash;
  const double ratio = static_cast<double>(hash->capacity - hash->count) / hash->capacity;
  // With 31 slots, 23 keys leave 8/31 free, about 0.26, and the capacity stays; 24 leave about
  // 0.23 and it becomes 31 * 4 - 5 = 119.
  const int64_t capacity = ratio < 0.25 ? int64_t{hash->capacity} * 4 - 5 : hash->capacity;
  if (need >= hash->free) {
    const int64_t average =
        hash->count ? static_cast<int64_t>(static_cast<double>(hash->size) / hash->count) : need;
    // Size 512 with 10 of 31 slots used and a need of 20: the average is 51, so the new size is
    // 512 + 21 * 51 + 20 = 1603.
    const int64_t size =
        int64_t{hash->size} + int64_t{hash->capacity - hash->count} * average + need;
    return VLIBISzHashRebuild(pHash, capacity, size);
  }
  if (ratio < 0.25) return VLIBISzHashRebuild(pHash, capacity, hash->size);
  return 0;
}

int VLIBISzHashRebuild(VLIBSzHash** pHash, int64_t capacity, int64_t size) {
  VLIBSzHash* old = *pHash;
  VLIBSzHash* hash = VLIBISzHashNew(capacity, size, "hash_rebuild");
  if (!hash) return -1;
  for (int i = 0; i < old->capacity; ++i) {
    const VLIBSzHashSlot& slot = old->slots[i];
    if (slot.key) VLIBISzHashPut(hash, VLIBISzHashInsertSlot(hash, slot.key), slot.key, slot.value);
  }
  VLIBCSzHashFree(old);
  *pHash = hash;
  return 0;
}
