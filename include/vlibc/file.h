// Key=value and section files, and the small file helpers.
#pragma once

#include "vlibc/szhash.h"
#include "vlibc/szlist.h"

// Flag of VLIBCFileGetKeyValue: take the last valued match.
#define VLIBC_FILE_KV_LAST 0x01

// Readers
int VLIBCFileGetKeyValue(const char* path, const char* key, char* value, int size, int flags);
int VLIBCFileCheckKeyValue(const char* path, const char* key, const char* expected, int def);
int VLIBCFileGetKeys(const char* path, const VLIBSzList* keys, VLIBSzHash** pHash, const char* sep);
int VLIBCFileGetPair(const char* path, VLIBSzHash** pHash);
int VLIBCFileGetSection(const char* path, const char* section, VLIBSzHash** pHash);
int VLIBCFileGetSectionValue(const char* path, const char* section, const char* key, char* value,
                             int size);
int VLIBCFileEnumSection(const char* path, VLIBSzList** pList);
int VLIBCFileLineKeyMatch(const char* line, const char* key);
int VLIBCFileIsSectionLine(const char* line, int length);
int VLIBCFileSectionNameGet(const char* line, int length, char* buf, int size);
int VLIBCFileMatchSection(const char* line, int length, const char* section);

// Writers
int VLIBCFileSetKeyValue(const char* path, const char* key, const char* value, const char* format);
int VLIBCFileSetKeys(const char* path, VLIBSzHash** pSet, VLIBSzHash** pRemove, const char* format);
int VLIBCFileSetPair(const char* path, const VLIBSzHash* hash, const char* format);
int VLIBCFileCheckFormat(const char* format);

// Small file helpers
enum {
  VLIBC_MATCH_PREFIX = 0x02,
  VLIBC_MATCH_SUFFIX = 0x04,
  VLIBC_ENUM_DIRS = 0x40,
  VLIBC_ENUM_FILES = 0x80,
  VLIBC_MATCH_UPPER = 0x400,
};
int VLIBCFileIsFile(const char* path);
int VLIBCFileCheckDir(const char* path);
int VLIBCFileTouch(const char* path);
int VLIBCErrorLogSet(const char* path, const char* text);
int VLIBCFileEnumDir(const char* dir, const char* pattern, VLIBSzList** pList, int flags);
int VLIBCFileLineMatch(const char* line, const char* pattern, int flags);
int VLIBCFileReadLines(const char* path, VLIBSzList** pList);
int VLIBCSerialPortSetup(int fd);
int VORNSysStatusDump(void);
void VLIBCBannerPrint(void);
