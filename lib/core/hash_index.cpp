/*
 * Maps keys to slots by open addressing with linear probing: a search begins at the home slot and
 * steps by one, wrapping at the capacity. A slot with neither key nor value ends a probe chain,
 * while one with a value but no key belonged to a removed key and is passed over.
 */
#include <cstring>

#include "core/hash_internal.h"

int VLIBISzHashIndex(const char* key, int capacity) {
  if (!key || capacity <= 0) return -1;
  uint32_t sum = 0;
  const auto* p = reinterpret_cast<const unsigned char*>(key);
  for (size_t left = std::strlen(key); left > 0;) {
    uint32_t word = 0;
    const size_t n = left < 4 ? left : 4;
    // "abcde" gives the words 0x64636261 and 0x65, which add up to 0x646362C6; the sum wraps at 32
    // bits.
    for (size_t i = 0; i < n; ++i) word |= uint32_t{p[i]} << (8 * i);
    sum += word;
    p += n;
    left -= n;
  }
  return static_cast<int>(sum % static_cast<uint32_t>(capacity));
}

int VLIBISzHashLookup(const VLIBSzHash* hash, const char* key) {
  const int home = VLIBISzHashIndex(key, hash->capacity);
  if (home < 0) return -1;
  const VLIBSzHashSlot* slots = hash->slots;
  if (slots[home].key && std::strcmp(slots[home].key, key) == 0) return home;
  if (VLIBISzHashIsEmptySlot(slots[home])) return -1;
  for (int i = (home + 1) % hash->capacity; i != home; i = (i + 1) % hash->capacity) {
    if (slots[i].key) {
      if (std::strcmp(slots[i].key, key) == 0) return i;
    } else if (!slots[i].value) {
      return -1;
    }
  }
  return -1;
}

// A removed key's slot is reused only once the whole chain has been passed
// without finding the key, so a key is never stored twice.
int VLIBISzHashInsertSlot(const VLIBSzHash* hash, const char* key) {
  const int home = VLIBISzHashIndex(key, hash->capacity);
  if (home < 0) return -1;
  const VLIBSzHashSlot* slots = hash->slots;
  if (VLIBISzHashIsEmptySlot(slots[home]) ||
      (slots[home].key && std::strcmp(slots[home].key, key) == 0)) {
    return home;
  }
  int reusable = -1;
  for (int i = (home + 1) % hash->capacity; i != home; i = (i + 1) % hash->capacity) {
    if (slots[i].key) {
      if (std::strcmp(slots[i].key, key) == 0) return i;
      continue;
    }
    // The first removed slot is only remembered, as the key may still be stored further along; a
    // slot that was never used ends the search.
    if (reusable < 0) reusable = i;
    if (!slots[i].value) break;
  }
  return reusable;
}
