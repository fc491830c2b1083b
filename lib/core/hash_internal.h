// Steps shared by the string-hash operations.
#pragma once

#include <cstdint>

#include "vlibc/szhash.h"

inline char* VLIBISzHashArea(VLIBSzHash* hash) {
  return reinterpret_cast<char*>(&hash->slots[hash->capacity]);
}
inline bool VLIBISzHashHolds(const VLIBSzHash* hash, const char* s) {
  const char* begin = reinterpret_cast<const char*>(hash);
  const char* end = reinterpret_cast<const char*>(&hash->slots[hash->capacity]) + hash->size;
  return s >= begin && s < end;
}
inline bool VLIBISzHashIsEmptySlot(const VLIBSzHashSlot& slot) { return !slot.key && !slot.value; }

// A zeroed hash of the given slots and string-area bytes, or NULL with
// 0x0200 (also when either count exceeds 32 bits).
VLIBSzHash* VLIBISzHashNew(int64_t capacity, int64_t size, const char* source);
// Home slot of a key: the sum of its little-endian 32-bit words modulo the
// capacity; -1 for a NULL key or no slots.
int VLIBISzHashIndex(const char* key, int capacity);
// The slot holding key, or -1.
int VLIBISzHashLookup(const VLIBSzHash* hash, const char* key);
// The slot where key is or may be stored, or -1 when none is free.
int VLIBISzHashInsertSlot(const VLIBSzHash* hash, const char* key);
// Stores key and value at next in slot; the room must have been prepared.
void VLIBISzHashPut(VLIBSzHash* hash, int slot, const char* key, const char* value);
// Makes room for need more string bytes and keeps a quarter of the slots
// free, rebuilding the block when either is short; 0 or -1.
int VLIBISzHashPrepare(VLIBSzHash** pHash, int64_t need);
// Re-inserts the present keys in slot order into a new block.
int VLIBISzHashRebuild(VLIBSzHash** pHash, int64_t capacity, int64_t size);
