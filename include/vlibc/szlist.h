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

// An empty unsorted list in a block of at least 512 bytes; NULL with 0x0200.
VLIBSzList* VLIBCSzListAlloc(int size);
// Frees the block (NULL is fine); always NULL, sets no error code.
VLIBSzList* VLIBCSzListFree(VLIBSzList* list);
// Empties the list, keeping block and sort mode; the list, or NULL for NULL; no error code.
VLIBSzList* VLIBCSzListReset(VLIBSzList* list);
// The item's string inside the block; NULL with 0x0D00 for no list or an index out of range.
const char* VLIBCSzListGet(const VLIBSzList* list, int index);
// The index stored at (a sorted list picks its own place; gaps fill with ""), the block perhaps
// moved; -1 with 0x0D00 (bad argument) or 0x0200 (no room).
int VLIBCSzListInsert(VLIBSzList** pList, int index, const char* str);
// Appends (a sorted list inserts in order): as VLIBCSzListInsert.
int VLIBCSzListPush(VLIBSzList** pList, const char* str);
// Inserts at the front (a sorted list inserts in order): as VLIBCSzListInsert.
int VLIBCSzListPushFront(VLIBSzList** pList, const char* str);
// The removed item's string, valid until the block changes; NULL with 0x0D00 (no such item).
const char* VLIBCSzListRemove(VLIBSzList* list, int index);
// VLIBCSzListRemove of the first item.
const char* VLIBCSzListRemoveHead(VLIBSzList* list);
// VLIBCSzListRemove of the last item.
const char* VLIBCSzListRemoveTail(VLIBSzList* list);
// Index of an item equal by strcmp, or -1: with 0x0D00 for a bad argument or a list sorted
// case-insensitively, with no code when absent.
int VLIBCSzListFind(const VLIBSzList* list, const char* str);
// Index of an item equal ignoring case (Unicode), or -1: with 0x0D00 for a bad argument or a list
// sorted by strcmp, else absent (a comparison that fails counts as unequal and leaves its code).
int VLIBCSzListCaseFind(const VLIBSzList* list, const char* str);
// Sorts an unsorted list and records the mode; on failure (0x0D00 bad argument, 0x0200, 0x0900 no
// collator) the mode stays. Texts that are not UTF-8 sort first in byte order, leaving 0x8000.
void VLIBCSzListSort(VLIBSzList* list, int mode);
// The union (in *pFirst, or a new list with VLIBC_SZLIST_OR_NEW); NULL with 0x0D00 (bad argument
// or clashing sort modes) or 0x0200.
VLIBSzList* VLIBCSzListOr(VLIBSzList** pFirst, const VLIBSzList* second, int flags);
// Length of the items joined by sep in buf; -1 with 0x0D00 (bad argument, logged) or 0xBF00 (too
// long; buf holds the items that fitted).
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
