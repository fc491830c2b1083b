// An image written to a flash partition and compared back, block by
// block, counting the flash progress.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

#include "core/file_regular.h"
#include "platform/io.h"
#include "platform/sys.h"
#include "updater/boot/boot_util.h"
#include "updater/boot/flash_internal.h"
#include "updater/boot/flash_update.h"

namespace {

// The helpers log for the operation that calls them: `op`, its name, is
// what their lines carry in FLASH_STEP_LOG's "(op) ".

ssize_t ReadSome(int fd, char* buf, size_t n) {
  return vxm::io::Retry([&] { return ::read(fd, buf, n); });
}

bool BadArgs(const char* a, const char* b, int64_t length, int64_t blockSize) {
  return !a || !b || length <= 0 || blockSize <= 0;
}

int Opened(const char* op, const char* path, int fd) {
  if (fd < 0) FLASH_STEP_LOG(op, "open [%s] error: (%d) %s.", path, errno, strerror(errno));
  return fd;
}

int Open(const char* op, const char* path, int flags) {
  return Opened(op, path, vxm::sys::open(path, flags | O_CLOEXEC));
}

// The image is a file: a FIFO in its place is refused, not waited on.
int OpenImage(const char* op, const char* path) {
  return Opened(op, path, vlibc::file::OpenRegular(path, O_RDONLY));
}

std::unique_ptr<char[]> Block(const char* op, int64_t size) {
  std::unique_ptr<char[]> p(new (std::nothrow) char[static_cast<size_t>(size)]);
  if (!p)
    FLASH_STEP_LOG(op, "malloc [%zd] fail: (%d) %s.", static_cast<ssize_t>(size), ENOMEM,
                   strerror(ENOMEM));
  return p;
}

void ShortLog(const char* op, const char* path, int64_t done, int64_t length) {
  FLASH_STEP_LOG(op, "read file [%s] only %lld bytes, %lld bytes needed: (%d) %s.", path,
                 static_cast<long long>(done), static_cast<long long>(length), errno,
                 strerror(errno));
}

}  // namespace

int UPDTCopyFile(const char* source, const char* destination, int64_t length, int64_t blockSize) {
  if (BadArgs(source, destination, length, blockSize)) return -1;
  vxm::UniqueFd in(OpenImage(__func__, source));
  if (in.get() < 0) return -1;
  vxm::UniqueFd out(Open(__func__, destination, O_WRONLY));
  if (out.get() < 0) return -1;
  auto block = Block(__func__, blockSize);
  if (!block) return -1;
  int64_t done = 0;
  int shown = -1;
  while (true) {
    ssize_t n = ReadSome(in.get(), block.get(), static_cast<size_t>(blockSize));
    if (n == 0) break;
    if (n < 0) {
      FLASH_STEP_LOG(__func__, "read file [%s] error: (%d) %s.", source, errno, strerror(errno));
      return -1;
    }
    if (!vxm::io::WriteAll(out.get(), block.get(), static_cast<size_t>(n))) {
      FLASH_STEP_LOG(__func__, "write file [%s] error: (%d) %s.", destination, errno,
                     strerror(errno));
      return -1;
    }
    done += n;
    gullProgressDone += static_cast<uint64_t>(n);
    updt::boot::FlashProgressWrite(&shown);
  }
  if (done != length) ShortLog(__func__, source, done, length);
  return 0;
}

int UPDTVerifyFile(const char* image, const char* device, int64_t length, int64_t blockSize) {
  if (BadArgs(image, device, length, blockSize)) return -1;
  vxm::UniqueFd img(OpenImage(__func__, image));
  if (img.get() < 0) return -1;
  vxm::UniqueFd dev(Open(__func__, device, O_RDONLY));
  if (dev.get() < 0) return -1;
  auto want = Block(__func__, blockSize);
  if (!want) return -1;
  auto got = Block(__func__, blockSize);
  if (!got) return -1;
  int64_t done = 0;
  int shown = -1;
  while (true) {
    ssize_t n = ReadSome(img.get(), want.get(), static_cast<size_t>(blockSize));
    if (n == 0) break;
    if (n < 0) {
      FLASH_STEP_LOG(__func__, "read file [%s] error: (%d) %s.", image, errno, strerror(errno));
      return -1;
    }
    if (vxm::io::ReadFull(dev.get(), got.get(), static_cast<size_t>(n)) != n) {
      FLASH_STEP_LOG(__func__, "read file [%s] error: (%d) %s.", device, errno, strerror(errno));
      return -1;
    }
    if (std::memcmp(want.get(), got.get(), static_cast<size_t>(n)) != 0) {
      FLASH_STEP_LOG(__func__, "compare file [%s] vs [%s] error at offset 0x%lld", image, device,
                     static_cast<long long>(done));
      return -1;
    }
    done += n;
    gullProgressDone += static_cast<uint64_t>(n);
    updt::boot::FlashProgressWrite(&shown);
  }
  if (done != length) ShortLog(__func__, image, done, length);
  return 0;
}
