// String and Unicode helpers.
#pragma once

#include <unicode/ucol.h>
#include <unicode/utypes.h>

#include "vlibc/szlist.h"

int VLIBCStrTok(const char* str, const char* sep, VLIBSzList** pList);
char* VLIBCStrSepNonEmpty(char** cursor, const char* sep);
int VLIBCStrSep(const char* str, const char* sep, VLIBSzList** pList);
int VLIBCStrSepPair(const char* line, VLIBSzList** pList);
int VLIBCStrTrimSpace(char* src, char* dst);
int VLIBCStrTrim(char* src, char* dst, const char* set);
char* VLIBCStrCaseLower(char* src, int reserved, char* dst, int size);
int VLIBCStrReplace(char* src, const char* oldText, const char* newText, char* dst, int size);
void VLIBCStrSwapPairs(char* dst, const char* src, int length);

int VLIBCUnicodeUTF8StrCaseCmp(const char* a, const char* b);
int VLIBCUnicodeUTF8StrUpper(const char* src, char* dst, int size);
int VLIBCUnicodeUTF16StrUpper(const UChar* src, UChar** pBuf, int* pCapacity);
UCollator* VLIBCUnicodeOpenCollator(void);
