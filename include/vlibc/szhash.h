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

VLIBSzHash* VLIBCSzHashAlloc(int size);
VLIBSzHash* VLIBCSzHashFree(VLIBSzHash* hash);
const char* VLIBCSzHashGet(const VLIBSzHash* hash, const char* key);
int VLIBCSzHashSetValue(VLIBSzHash** pHash, const char* key, const char* value);
const char* VLIBCSzHashRemoveKey(VLIBSzHash* hash, const char* key);
int VLIBCSzHashEnumKey(const VLIBSzHash* hash, VLIBSzList** pList);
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
