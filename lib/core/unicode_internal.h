// Steps shared by the Unicode helpers.
#pragma once

#include <unicode/utypes.h>

#include <cstdlib>

// A heap UTF-16 buffer, as VLIBCUnicodeUTF16StrUpper reallocates it.
struct VLIBIUnicodeBuffer {
  UChar* data = nullptr;
  int capacity = 0;
  int length = 0;
  VLIBIUnicodeBuffer() = default;
  VLIBIUnicodeBuffer(const VLIBIUnicodeBuffer&) = delete;
  VLIBIUnicodeBuffer& operator=(const VLIBIUnicodeBuffer&) = delete;
  ~VLIBIUnicodeBuffer() { std::free(data); }
  // Makes room for n units; false when memory is short.
  bool Reserve(size_t n);
};

// Converts UTF-8 to UTF-16 and upper-cases it; false with the error state set
// (source names the caller's file for the conversion and memory errors).
bool VLIBIUnicodeUpperFromUTF8(const char* s, VLIBIUnicodeBuffer* upper, const char* source);
