// String and Unicode helpers.
#pragma once

#include <unicode/ucol.h>
#include <unicode/utypes.h>

#include "vlibc/szlist.h"

// Pushes the non-empty tokens of str split at the characters of sep; their number, or -1 with
// 0x0D00 or 0x0200.
int VLIBCStrTok(const char* str, const char* sep, VLIBSzList** pList);
// The next non-empty token, cut in place and the cursor moved past it; NULL at the end or for a
// NULL argument. Sets no error code.
char* VLIBCStrSepNonEmpty(char** cursor, const char* sep);
// Pushes every token of str, the empty ones too; their number, or -1 with 0x0D00 or 0x0200.
int VLIBCStrSep(const char* str, const char* sep, VLIBSzList** pList);
// Pushes the trimmed key and value of "key=value"; 0, or -1 with 0x0D00 (bad argument, no '=',
// empty key) or 0x0200.
int VLIBCStrSepPair(const char* line, VLIBSzList** pList);
// Trims blanks and then one pair of enclosing double quotes into dst (NULL: src); the new length,
// or -1 with 0x0D00 (NULL src, or dst inside the text past its start).
int VLIBCStrTrimSpace(char* src, char* dst);
// Trims the characters of set (NULL: blanks) into dst (NULL: src); as VLIBCStrTrimSpace.
int VLIBCStrTrim(char* src, char* dst, const char* set);
// The ASCII-lowered text in dst (NULL: src); NULL with 0x0D00 (NULL src, size below 0) or 0x0100
// (size below the text's length + 1, checked for in-place lowering too).
char* VLIBCStrCaseLower(char* src, int reserved, char* dst, int size);
// Replaces the first oldText into dst (NULL: in src): 1, 0 when absent (dst untouched), or -1 with
// 0x0D00 or 0x0100 (size below the replaced text, checked first).
int VLIBCStrReplace(char* src, const char* oldText, const char* newText, char* dst, int size);
// Swaps the bytes of each pair of the first length (at most 64) bytes and trims blanks into dst;
// sets 0x0D00, dst untouched, for a bad argument.
void VLIBCStrSwapPairs(char* dst, const char* src, int length);

// -1, 0 or 1 as the upper-cased texts collate; -2 with 0x0D00, 0x0200, 0x0900 (no collator) or
// 0x8000 (not UTF-8).
int VLIBCUnicodeUTF8StrCaseCmp(const char* a, const char* b);
// Byte length of the upper-cased text, copied to dst when it fits (else dst is emptied; size 0 only
// measures); -1 with 0x0D00, 0x0200 or 0x8000.
int VLIBCUnicodeUTF8StrUpper(const char* src, char* dst, int size);
// Length of the upper-cased text in *pBuf, grown (realloc) when short; -1 with 0x0D00, 0x0200 or
// 0x8000.
int VLIBCUnicodeUTF16StrUpper(const UChar* src, UChar** pBuf, int* pCapacity);
// The process's root-locale collator, opened once and kept; NULL with 0x0900.
UCollator* VLIBCUnicodeOpenCollator(void);
