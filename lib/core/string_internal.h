// Steps shared by the string helpers.
#pragma once

#include <cstdlib>
#include <memory>

#include "vlibc/szlist.h"

using VLIBIStrCopy = std::unique_ptr<char, decltype(&std::free)>;

// Splits a copy of str at the characters of sep and pushes the tokens (the
// empty ones too unless skipEmpty); the count pushed, or -1.
int VLIBIStrSplit(const char* str, const char* sep, VLIBSzList** pList, bool skipEmpty,
                  const char* source);
// Trims the characters of set from both ends of src, and with quotes one
// pair of enclosing double quotes; the result goes to dst, or to the start of
// src when dst is NULL. The new length, or -1.
int VLIBIStrTrim(char* src, char* dst, const char* set, bool quotes, const char* source);
