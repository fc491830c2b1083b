// The device seam: kernel requests that this machine may lack.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "platform/emu.h"
#include "platform/io.h"
#include "platform/root.h"
#include "platform/sys.h"

namespace vxm {
namespace emu {

std::string EmulatedDevicePath(int fd, struct stat* status) {
  if (OnRealMachine()) return {};
  struct stat own;
  struct stat& st = status ? *status : own;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return {};
  // A device is written block after block: its name is looked up once for
  // the file open on the descriptor.
  struct Named {
    int fd = -1;
    dev_t dev = 0;
    ino_t ino = 0;
    std::string root, path;
  };
  static thread_local Named last;
  if (last.fd == fd && last.dev == st.st_dev && last.ino == st.st_ino && last.root == MachineRoot())
    return last.path;
  std::string link = "/proc/self/fd/" + std::to_string(fd);
  std::string buf(PATH_MAX, '\0');
  ssize_t n = ::readlink(link.c_str(), buf.data(), buf.size());
  if (n <= 0) return {};
  buf.resize(static_cast<size_t>(n));
  std::string p = PlatformPath(buf);
  if (p == buf) p.clear();
  last = {fd, st.st_dev, st.st_ino, MachineRoot(), p};
  return p;
}

}  // namespace emu

namespace sys {
namespace {

// Requests every emulated block device answers.
int BlockIoctl(int fd, unsigned long request, void* arg) {
  if (request == BLKGETSIZE64) {
    struct stat st;
    if (::fstat(fd, &st) != 0) return -1;
    *static_cast<uint64_t*>(arg) = static_cast<uint64_t>(st.st_size);
    return 0;
  }
  if (request == BLKGETSIZE) {
    struct stat st;
    if (::fstat(fd, &st) != 0) return -1;
    *static_cast<unsigned long*>(arg) = static_cast<unsigned long>(st.st_size / 512);
    return 0;
  }
  if (request == BLKSSZGET) {
    *static_cast<int*>(arg) = 512;
    return 0;
  }
  return errno = ENOTTY, -1;
}

}  // namespace

int ioctl(int fd, unsigned long request, void* arg) {
  std::string dev = emu::EmulatedDevicePath(fd);
  if (dev.empty()) return ::ioctl(fd, request, arg);
  if (emu::IsBiosDevice(dev)) return emu::BiosIoctl(fd, dev, request, arg);
  if (emu::IsMsysDevice(dev)) return emu::MsysIoctl(fd, dev, request, arg);
  if (emu::IsFlashDevice(dev)) return emu::FlashIoctl(fd, dev, request, arg);
  if (emu::IsPassThroughRequest(request)) return emu::DiskIoctl(dev, request, arg);
  return BlockIoctl(fd, request, arg);
}

ssize_t write(int fd, const void* buf, size_t count) {
  struct stat st;
  std::string dev = emu::EmulatedDevicePath(fd, &st);
  ssize_t written = 0;
  if (!dev.empty() && emu::FlashWrite(fd, st, dev, buf, count, &written)) return written;
  return ::write(fd, buf, count);
}

int64_t blockDeviceSize(const char* path) {
  UniqueFd fd(sys::open(path, O_RDONLY | O_CLOEXEC));
  if (!fd) return -1;
  uint64_t size = 0;
  int rc = sys::ioctl(fd.get(), BLKGETSIZE64, &size);
  int e = errno;
  fd.reset();
  if (rc != 0) return errno = e, -1;
  return static_cast<int64_t>(size);
}

key_t semKey(key_t key) {
  if (OnRealMachine()) return key;
  // FNV-1a over the root, mixed with the platform key.
  uint32_t h = 2166136261u;
  for (unsigned char c : MachineRoot()) h = (h ^ c) * 16777619u;
  h ^= static_cast<uint32_t>(key) * 2654435761u;
  h &= 0x7FFFFFFF;
  if (h == 0) h = 1;  // never IPC_PRIVATE
  return static_cast<key_t>(h);
}

int gpioWrite(const char* path, uint32_t word) {
  if (!path) return errno = EINVAL, -1;
  if (!OnRealMachine() && emu::IsGpioAttribute(path)) return emu::GpioWrite(path, word);
  char text[32];
  const int n = std::snprintf(text, sizeof text, "0x%x", word);
  UniqueFd fd(sys::open(path, O_WRONLY | O_TRUNC | O_CLOEXEC));
  if (!fd) return -1;
  // The driver takes the word in one write; its errors come back there.
  if (!io::WriteAll(fd.get(), text, static_cast<size_t>(n))) return -1;
  return n;
}

long platformCall405(long arg) {
#if defined(__arm__)
  if (OnRealMachine()) return ::syscall(405, arg);
#endif
  (void)arg;
  errno = ENOSYS;
  return -1;
}

}  // namespace sys
}  // namespace vxm
