// Operating-system calls on platform paths. Each wrapper resolves its path
// arguments under the machine root and hands results back as platform
// paths. errno is set as the underlying call sets it.
#pragma once

#include <dirent.h>
#include <glob.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace vxm::sys {

int open(const char* path, int flags, mode_t mode = 0);
FILE* fopen(const char* path, const char* mode);
int stat(const char* path, struct stat* st);
int lstat(const char* path, struct stat* st);
int access(const char* path, int mode);
int mkdir(const char* path, mode_t mode);
int rmdir(const char* path);
int unlink(const char* path);
int rename(const char* from, const char* to);
int link(const char* from, const char* to);
int truncate(const char* path, off_t length);
DIR* opendir(const char* path);
int chmod(const char* path, mode_t mode);
int chown(const char* path, uid_t uid, gid_t gid);
int lchown(const char* path, uid_t uid, gid_t gid);
int chdir(const char* path);
// The working directory as a platform path; "" on failure.
std::string getcwd();
// An absolute target is stored resolved, so the link works on the host.
int symlink(const char* target, const char* linkpath);
// The link's text as a platform path; -1 on failure or when it does not fit.
ssize_t readlink(const char* path, char* buf, size_t size);
// Canonical platform path, or nullptr. With resolved == nullptr the result
// is malloc'ed, as realpath(3) does.
char* realpath(const char* path, char* resolved);
std::string realpath(const char* path);
// Paths in gl_pathv come back as platform paths.
int glob(const char* pattern, int flags, int (*errfunc)(const char*, int), glob_t* g);
// mkstemp/mkdtemp on a platform template; the template is updated in place.
int mkstemp(char* tmpl);
int mkostemp(char* tmpl, int flags);
char* mkdtemp(char* tmpl);

ssize_t getxattr(const char* path, const char* name, void* value, size_t size);
ssize_t lgetxattr(const char* path, const char* name, void* value, size_t size);
int setxattr(const char* path, const char* name, const void* value, size_t size, int flags);
int lsetxattr(const char* path, const char* name, const void* value, size_t size, int flags);
int removexattr(const char* path, const char* name);
ssize_t listxattr(const char* path, char* list, size_t size);

// Answered by the emulation under a test root (see docs/emulation.md).
int statfs(const char* path, struct statfs* st);
int mount(const char* source, const char* target, const char* fstype, unsigned long flags,
          const void* data);
int umount(const char* target);
int umount2(const char* target, int flags);

// Device requests: a real device node goes to the kernel; a regular file
// under a test root is answered by the emulation of that device.
int ioctl(int fd, unsigned long request, void* arg);
// write(2). On an emulated flash device a write can only clear bits, as a
// NOR program does: data written over unerased bytes reads back wrong.
ssize_t write(int fd, const void* buf, size_t count);
// Size in bytes of a block device (BLKGETSIZE64); -1 on failure.
int64_t blockDeviceSize(const char* path);
// System V semaphore key for a platform key: under a test root it is
// derived from the root so that two roots never share a lock.
key_t semKey(key_t key);
// The boot flash driver's platform system call (number 405).
long platformCall405(long arg);
// Writes a word as "0x%x" to an expansion-unit chip's gpio attribute (the
// file is truncated, never created); the characters written, or -1. Under a
// test root a chip described in /.emu answers in the attribute file itself:
// the next read of its "gpio" key gives what the chip put there.
int gpioWrite(const char* path, uint32_t word);

}  // namespace vxm::sys
