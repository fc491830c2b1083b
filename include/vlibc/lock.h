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

// This thread's lock table, ended by a zero bit; registers the fork handler once. Cannot fail.
VLIBCFileLockEntry* VLIBCFileLockTableGet(void);
// Creates each missing lock file (0444, never through a link); 0, or -1 with 0x0900.
int VLIBCFileLockCheckDir(void);
// Takes the files of the request's bits with its operation bits, retrying for timeout seconds (-1:
// for ever); a hold nests. 0, or -1 with 0x0400 (also shared held, exclusive asked) or 0x0900.
int VLIBCFileLock(unsigned int request, int timeout);
// Gives up one hold of each bit, unlocking at the last; 0, or -1: with 0x0500 when an unlock fails,
// without a code when a close does.
int VLIBCFileUnlock(unsigned int bits);
// Opens path (created 0644, no link) into *fd and flocks it, retrying for timeout seconds; 1, or 0
// with 0x0D00, 0x0900 or 0x0400 (*fd then open, the caller's to close).
int VLIBCFileLockTimeByFile(const char* path, int exclusive, int timeout, int* fd);
// Unlocks and closes fd; 1, or 0 with 0x0D00, 0x0500 (fd left open) or 0xE300.
int VLIBCFileUnlockByFile(int fd);
// Closes the table's streams without unlocking (a forked child's share); 0, or -1 when a close
// fails. No code.
int VLIBCFileLockTableCloseAll(void);
