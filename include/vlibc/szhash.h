// VLIBSzHash: string keys to string values in one heap block: header, a
// slot table with open addressing and linear probing, then the strings.
#pragma once

#include <cstdint>
#include <cstdio>

#include "vlibc/szlist.h"

typedef struct _tag_VLIBSzHashSlot {
  char* key;    // NULL with value set: a removed key (tombstone)
  char* value;  // both NULL: never used
} VLIBSzHashSlot;

typedef struct _tag_VLIBSzHash {
  int32_t size;      // bytes of the string area
  int32_t free;      // bytes of the string area not yet used
  int32_t capacity;  // number of slots
  int32_t count;     // keys present
  char* next;        // first unused byte of the string area
  VLIBSzHashSlot slots[];
} VLIBSzHash;

// An empty hash of 31 slots and at least 512 string bytes; NULL with 0x0200.
VLIBSzHash* VLIBCSzHashAlloc(int size);
// Frees the block (NULL is fine); always NULL, sets no error code.
VLIBSzHash* VLIBCSzHashFree(VLIBSzHash* hash);
// The key's value inside the block; NULL when absent (no code) or with 0x0D00 for a NULL argument.
const char* VLIBCSzHashGet(const VLIBSzHash* hash, const char* key);
// The key's slot, the block perhaps moved; -1 with 0x0D00 (NULL argument) or 0x0200 (no room).
int VLIBCSzHashSetValue(VLIBSzHash** pHash, const char* key, const char* value);
// The removed key's value, valid until the block changes; NULL when absent (no code) or 0x0D00.
const char* VLIBCSzHashRemoveKey(VLIBSzHash* hash, const char* key);
// Number of keys, pushed onto *pList unless pList is NULL; -1 with 0x0D00 or the push's 0x0200.
int VLIBCSzHashEnumKey(const VLIBSzHash* hash, VLIBSzList** pList);
// Writes "[section]" when given, then a line per key; 0, or -1 with 0x0D00 (bad argument or
// format) or 0x0B00 (write).
int VLIBCSzHashToFile(FILE* fp, const char* section, const VLIBSzHash* hash, const char* format);

namespace vlibc {
// Keeps a hash pointer for the pointer-taking operations and frees the
// block at scope end.
class SzHash {
 public:
  explicit SzHash(int size = 512) : p_(VLIBCSzHashAlloc(size)) {}
  ~SzHash() { VLIBCSzHashFree(p_); }
  SzHash(const SzHash&) = delete;
  SzHash& operator=(const SzHash&) = delete;
  VLIBSzHash* get() const { return p_; }
  VLIBSzHash** addr() { return &p_; }
  explicit operator bool() const { return p_ != nullptr; }
  const char* operator[](const char* key) const { return VLIBCSzHashGet(p_, key); }

 private:
  VLIBSzHash* p_;
};
}  // namespace vlibc
