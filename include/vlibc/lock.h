// File locks: the per-thread lock table of named lock files, and locking
// an arbitrary file by descriptor.
#pragma once

#include <cstdint>
#include <cstdio>

enum {
  VLIBC_LOCK_SH = 1,
  VLIBC_LOCK_EX = 2,
  VLIBC_LOCK_NB = 4,
  VLIBC_LOCK_VORNINFO = 0x00000800,
  VLIBC_LOCK_PW = 0x00000010,
  VLIBC_LOCK_GR = 0x00000020,
  VLIBC_LOCK_RC = 0x00000080,
  VLIBC_LOCK_HOST = 0x00000100,
  VLIBC_LOCK_PKG = 0x10000000,
};

#define VLIBC_LOCK_DIR "/run/vornsdk/lock"
#define VLIBC_LOCK_TABLE_SIZE 28

typedef struct _tag_VLIBCFileLockEntry {
  FILE* stream;
  const char* path;
  uint32_t bit;
  int32_t count;
  int32_t mode;
} VLIBCFileLockEntry;

VLIBCFileLockEntry* VLIBCFileLockTableGet(void);
int VLIBCFileLockCheckDir(void);
int VLIBCFileLock(unsigned int request, int timeout);
int VLIBCFileUnlock(unsigned int bits);
int VLIBCFileLockTimeByFile(const char* path, int exclusive, int timeout, int* fd);
int VLIBCFileUnlockByFile(int fd);
int VLIBCFileLockTableCloseAll(void);
