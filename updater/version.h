// The installed system's and the patch's version records, the upgrade-path
// rule and the comparison of dotted version tags.
#pragma once

#include <cstdint>

struct UPDTSysVersion {
  int major;
  int minor;
  int version;  // major * 100 + minor % 100
  int buildnumber;
  int buildphase;
  char productversion[33];
  char unique[129];
  char os_name[9];
};

struct UPDTPatchVersion {
  char unique[129];
  char productversion[33];
  int major;
  int minor;
  int buildphase;
  int buildnumber;
  int version;
  // Unpacked sizes in KB.
  int64_t extractsize;
  int64_t packageextractsize;
  int64_t indexdbextractsize;
  int64_t vornhdpackimgextractsize;
};

// Error codes of the readers and of the upgrade-path rule.
enum {
  UPDT_ERR_SYS_VERSION = 6,
  UPDT_ERR_PATCH_VERSION = 7,
  UPDT_ERR_SYS_UNIQUE = 8,
  UPDT_ERR_PATCH_UNIQUE = 9,
  UPDT_ERR_OLD_BUILD = 10,
  UPDT_ERR_UNIQUE_MISMATCH = 12,
  UPDT_ERR_MAJOR = 13,
  UPDT_ERR_UPGRADE_PATH = 20,
};

// root: "/" for the running system, "/tmpRoot" for a system on disk.
int UPDTSysVersionGet(const char* root, UPDTSysVersion* sys, int* err);
int UPDTPatchVersionGet(const char* dir, UPDTPatchVersion* patch, int* err);
int UPDTCheckVersion(const UPDTSysVersion* sys, const UPDTPatchVersion* patch, int allowSameA,
                     int allowSameB, int* err);
// With -r: the patch in patchDir must carry the machine's unique.
int UPDTSmallUpdateUniqueCheck(const char* patchDir);
// 1 when a ranks above b, -1 below, 0 equal (or either is NULL).
int UPDTParseVersionTag(const char* a, const char* b);
