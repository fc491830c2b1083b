// Process execution: fork with options, exec from an argument list (never
// a shell), pipes to and from children, EINTR-safe reads and writes, and
// process tests. Tool paths are platform paths, resolved under the
// machine root.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdio>

typedef unsigned int VLIBCForkFlags;
enum {
  VLIBC_FORK_NULL_STDIO = 0x01,
  VLIBC_FORK_CLOSE_LOCKS = 0x02,
  VLIBC_FORK_CLOSE_FDS = 0x04,
  VLIBC_FORK_PATH_ONLY = 0x08,
  VLIBC_FORK_CHDIR_ROOT = 0x10,
  VLIBC_FORK_SETSID = 0x20,
  VLIBC_FORK_DETACH = 0x40,
  VLIBC_FORK_PRIO0 = 0x80,
  VLIBC_FORK_AS_OWNER = 0x100,
  VLIBC_FORK_TOOL = 0xBB,  // the usual set for running a tool
};

pid_t VLIBCProcForkEx(VLIBCForkFlags flags);
pid_t VLIBCProcFork(void);
int VLIBCExecl(const char* path, VLIBCForkFlags flags, ...);  // arguments, then NULL
int VLIBCExeclDetached(const char* path, ...);                  // up to four arguments, NULL
int VLIBCExecv(const char* path, char* const argv[], int wait);
FILE* VLIBCPopen(const char* path, const char* mode, ...);  // arguments, then NULL
int VLIBCPclose(FILE* stream);
char* VLIBCProcFgets(char* buf, int size, FILE* stream);
ssize_t VLIBCProcRead(int fd, void* buf, size_t length);
ssize_t VLIBCProcWrite(int fd, const void* buf, size_t length);
int VLIBCProcAlive(pid_t pid);
int VLIBCFileReadUInt(const char* path);
int VLIBCProcSignalByPidFile(const char* pidFile, int sig);
int VLIBCProcIsAliveByPidFile(const char* pidFile);
int VLIBCProcPs(const char* name, pid_t* pids, int size);
int VLIBCProcIsProcAlive(const char* name);
