/*
 * Allocates and frees string hashes, each a single block of header, slot array and string area, so
 * one free releases it all.
 */
#include <algorithm>
#include <climits>
#include <cstdlib>

#include "core/hash_internal.h"
#include "vlibc/errstate.h"

VLIBSzHash* VLIBISzHashNew(int64_t capacity, int64_t size, const char* source) {
  VLIBSzHash* hash = nullptr;
  // Both counts are checked as 64-bit values before the casts narrow them.
  if (capacity > 0 && capacity <= INT32_MAX && size >= 0 && size <= INT32_MAX) {
    const size_t bytes = sizeof(VLIBSzHash) +
                         sizeof(VLIBSzHashSlot) * static_cast<size_t>(capacity) +
                         static_cast<size_t>(size);
    hash = static_cast<VLIBSzHash*>(std::calloc(1, bytes));
  }
  if (!hash) {
    VLIBCErrSet(VLIBC_ERR_OUT_OF_MEMORY, source);
    return nullptr;
  }
  hash->size = static_cast<int32_t>(size);
  hash->free = hash->size;
  hash->capacity = static_cast<int32_t>(capacity);
  hash->next = VLIBISzHashArea(hash);
  return hash;
}

// Starts with 31 slots and at least 512 string bytes: a size of 100 becomes 512, 2000 stays.
VLIBSzHash* VLIBCSzHashAlloc(int size) {
  return VLIBISzHashNew(31, std::max(size, 512), "hash_alloc");
}

VLIBSzHash* VLIBCSzHashFree(VLIBSzHash* hash) {
  std::free(hash);
  return nullptr;
}
