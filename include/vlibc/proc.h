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

// The child's pid in the parent (with VLIBC_FORK_DETACH: 1 when the grandchild started, else
// -1), 0 in the child set up as the flags say; -1 with 0x9700 when fork fails.
pid_t VLIBCProcForkEx(VLIBCForkFlags flags);
// The child's pid, or 0 in the child with its stdio on /dev/null; -1 logged, without a code.
pid_t VLIBCProcFork(void);
// The tool's exit code (255: it could not be run), 0 once a detached one started or when another
// reaped it; -1 with 0x0D00, 0x0200 or 0x2A00 (not started, not waited for, killed).
int VLIBCExecl(const char* path, VLIBCForkFlags flags, ...);  // arguments, then NULL
// VLIBCExecl with VLIBC_FORK_TOOL, which waits for the tool: the same returns and codes.
int VLIBCExeclDetached(const char* path, ...);  // arguments, then NULL
// Runs argv with stdio on /dev/null: the exit code, or 0 once started when wait is 0; -1 with
// 0x0D00, 0x0200, 0x2A00 (not waited for, killed) or, not started, 0x9700 when fork failed.
int VLIBCExecv(const char* path, char* const argv[], int wait);
// A stream on the tool's output ("r"; 'B' adds stderr, 'E' stderr alone) or input ("w"); NULL
// with 0x0D00 (bad mode), 0x0200, 0x8100 (pipe), 0x9700 (fork) or 0x0900 (stream).
FILE* VLIBCPopen(const char* path, const char* mode, ...);  // arguments, then NULL
// Closes the stream and waits: the child's wait status (0 when another reaped it); -1 with 0x0D00
// or 0xE300 (not one of ours, or the wait failed).
int VLIBCPclose(FILE* stream);
// buf with the next line (its line end kept) of at most size - 1 bytes, three tries while
// interrupted; NULL at the end or on a read error, or with 0x0D00 for a bad argument.
char* VLIBCProcFgets(char* buf, int size, FILE* stream);
// Bytes read, three tries while interrupted; -1 with errno, or 0x0D00 for a bad fd, NULL buf or
// zero length.
ssize_t VLIBCProcRead(int fd, void* buf, size_t length);
// Bytes written, as VLIBCProcRead.
ssize_t VLIBCProcWrite(int fd, const void* buf, size_t length);
// 1 when the process exists (EPERM counts), else 0 (pid 0 or below too); no code.
int VLIBCProcAlive(pid_t pid);
// The unsigned number that starts the file, 0 when none does, -1 for NULL or no open; no code.
int VLIBCFileReadUInt(const char* path);
// 0 when sig went to the pid of the file; -1 with 0x0D00, 0x0900 (no pid) or 0x8100 (kill).
int VLIBCProcSignalByPidFile(const char* pidFile, int sig);
// 1 when the pid file's process takes signal 0, else 0 with VLIBCProcSignalByPidFile's code.
int VLIBCProcIsAliveByPidFile(const char* pidFile);
// Pids of processes whose cmdline or stat holds name (on the host, none in containers), at most
// size; pids NULL: 1 at the first. -1 (logged) with 0x0D00, or when /proc cannot be listed.
int VLIBCProcPs(const char* name, pid_t* pids, int size);
// 1 when VLIBCProcPs finds the name, else 0 (0x0D00 for NULL).
int VLIBCProcIsProcAlive(const char* name);
