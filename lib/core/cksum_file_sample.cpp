#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "core/cksum_internal.h"
#include "platform/io.h"
#include "platform/sys.h"
#include "vlibc/cksum.h"
#include "vlibc/errstate.h"

namespace {

// Where four bytes are read for an offset: inside the file, else the last
// four bytes (or the whole of a shorter file).
int64_t ReadPosition(int64_t offset, int64_t size) {
  if (offset + 3 < size) return offset;
  if (offset > 3) return offset - 4;
  return size < 4 ? 0 : size - 4;
}

}  // namespace

int VLIBCCksumFileSample(const char* path, int64_t* position, int64_t* sample, int64_t* size) {
  if (!path || !position || !sample || !size) return VLIBC_ERR_BAD_PARAM;
  struct stat st;
  if (vxm::sys::lstat(path, &st) != 0) return VLIBC_ERR_STAT;
  return vlibc::cksum::SampleOf(path, st, position, sample, size);
}

int vlibc::cksum::SampleOf(const char* path, const struct stat& st, int64_t* position,
                           int64_t* sample, int64_t* size) {
  // Devices and FIFOs have nothing to read; fixed values stand for them.
  struct Fixed {
    int64_t position, sample;
  };
  const Fixed* fixed = nullptr;
  static constexpr Fixed kBlock{117, 2552}, kChar{130, 1814}, kFifo{51, 1824}, kEmpty{0, 2767};
  if (S_ISBLK(st.st_mode))
    fixed = &kBlock;
  else if (S_ISCHR(st.st_mode))
    fixed = &kChar;
  else if (S_ISFIFO(st.st_mode))
    fixed = &kFifo;
  else if (st.st_size <= 0)
    fixed = &kEmpty;
  if (fixed) {
    *size = 0;
    *position = fixed->position;
    *sample = fixed->sample;
    return 0;
  }
  const int64_t fileSize = st.st_size;
  int64_t offset;
  if (*position < 0) {
    offset = ::random() % fileSize;
  } else {
    offset = *position - fileSize;
    if (offset < 0) return VLIBC_CKSUM_BAD_POSITION;
  }
  *size = fileSize;
  if (S_ISLNK(st.st_mode)) {
    *position = offset;
    *sample = offset;
    return 0;
  }
  const int64_t at = ReadPosition(offset, fileSize);
  // Not waited on should a FIFO have taken the file's place since.
  vxm::UniqueFd f(vxm::sys::open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (!f) return VLIBC_ERR_OPEN;
  unsigned char bytes[4] = {0, 0, 0, 0};
  const size_t want = fileSize < 4 ? static_cast<size_t>(fileSize) : 4;
  // One positioned read: a file that cannot seek fails as its seek would.
  const ssize_t got = vxm::io::ReadFullAt(f.get(), bytes, want, at);
  if (got < 0 && errno == ESPIPE) return VLIBC_CKSUM_SEEK;
  if (got != static_cast<ssize_t>(want)) return VLIBC_ERR_READ;
  *position = at;
  *sample = bytes[0] + bytes[1] + bytes[2] + bytes[3];
  return 0;
}
