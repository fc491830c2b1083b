// VLIBSzList: one heap block holding a header, an item array that grows
// upward after it and the strings, stored downward from the block's end.
// References inside the block are 32-bit offsets from its start, so the
// header is six 32-bit words and an item costs four bytes on any machine.
#pragma once

#include <cstdint>
#include <memory>

enum {
  VLIBC_SZLIST_SORT_NONE = 0,
  VLIBC_SZLIST_SORT_STRCMP = 0x01,
  VLIBC_SZLIST_SORT_UNICODE_CASE = 0x10,
};

// Flag of VLIBCSzListOr: build the union in a new list.
#define VLIBC_SZLIST_OR_NEW 0x1000

typedef struct _tag_VLIBSzList {
  int32_t size;      // total bytes of the block
  int32_t count;     // number of items
  int32_t free;      // bytes between the item array and the string area
  int32_t sortMode;  // VLIBC_SZLIST_SORT_*
  uint32_t top;      // offset of the lowest byte used by the string area
  uint32_t empty;    // offset of the empty string (the block's last byte)
  uint32_t items[];  // offsets of the items' strings
} VLIBSzList;

VLIBSzList* VLIBCSzListAlloc(int size);
VLIBSzList* VLIBCSzListFree(VLIBSzList* list);
VLIBSzList* VLIBCSzListReset(VLIBSzList* list);
const char* VLIBCSzListGet(const VLIBSzList* list, int index);
int VLIBCSzListInsert(VLIBSzList** pList, int index, const char* str);
int VLIBCSzListPush(VLIBSzList** pList, const char* str);
int VLIBCSzListPushFront(VLIBSzList** pList, const char* str);
const char* VLIBCSzListRemove(VLIBSzList* list, int index);
const char* VLIBCSzListRemoveHead(VLIBSzList* list);
const char* VLIBCSzListRemoveTail(VLIBSzList* list);
int VLIBCSzListFind(const VLIBSzList* list, const char* str);
int VLIBCSzListCaseFind(const VLIBSzList* list, const char* str);
void VLIBCSzListSort(VLIBSzList* list, int mode);
VLIBSzList* VLIBCSzListOr(VLIBSzList** pFirst, const VLIBSzList* second, int flags);
int VLIBCSzListDump2Str(const VLIBSzList* list, const char* sep, char* buf, int size);

namespace vlibc {
struct SzListDeleter {
  void operator()(VLIBSzList* l) const { VLIBCSzListFree(l); }
};
// Owns a list; pass list.get() where a list is read and a raw
// VLIBSzList* (released and re-wrapped) where an operation grows it.
using SzListPtr = std::unique_ptr<VLIBSzList, SzListDeleter>;

// Keeps a list pointer for the pointer-taking operations and frees the
// block at scope end.
class SzList {
 public:
  explicit SzList(int size = 512) : p_(VLIBCSzListAlloc(size)) {}
  ~SzList() { VLIBCSzListFree(p_); }
  SzList(const SzList&) = delete;
  SzList& operator=(const SzList&) = delete;
  VLIBSzList* get() const { return p_; }
  VLIBSzList** addr() { return &p_; }
  explicit operator bool() const { return p_ != nullptr; }
  int count() const { return p_ ? p_->count : 0; }
  const char* operator[](int i) const { return VLIBCSzListGet(p_, i); }

 private:
  VLIBSzList* p_;
};
}  // namespace vlibc
