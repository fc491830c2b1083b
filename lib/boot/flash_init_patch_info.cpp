// The flash plan's rows filled from the FIS directory: where each partition
// lies, whether the patch brings its image, its spare erase blocks, and
// whether the boot loader needs writing.
#include <fcntl.h>
#include <sys/stat.h>
#include <syslog.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "boot/flash_internal.h"
#include "boot/flash_patch_info.h"
#include "boot/mtd.h"
#include "platform/io.h"
#include "platform/log.h"
#include "platform/root.h"
#include "platform/sys.h"
#include "vlibc/cksum.h"
#include "vlibc/proc.h"

using vxm::log::Syslog;

namespace {

constexpr const char* kBootLoaderImage = "RedBoot.msys";
constexpr const char* kBootLoaderDevice = "/dev/mtd0";
constexpr const char* kImageBuffer = "/tmp/imgbuff.tmp";

// Image not in the patch: the row keeps the partition as it is.
void FillUnchanged(UPDTPatchInfo& row, const void* fis, int idx) {
  row.start = VORNFISRecordAddress(fis, idx);
  row.size = VORNFISRecordSize(fis, idx);
  row.datalen = VORNFISRecordDataLength(fis, idx);
  row.balance = static_cast<int32_t>(row.size / gEraseBlockSize) -
                static_cast<int32_t>(vxm::boot::BlocksFor(row.datalen, gEraseBlockSize));
  row.nblockchange = 0;
  row.fneedupdate = 0;
}

// The patch's image is written; gives the blocks it needs.
uint64_t FillFromImage(UPDTPatchInfo& row, const void* fis, int idx, uint64_t length) {
  uint64_t blocks = vxm::boot::BlocksFor(length, gEraseBlockSize);
  row.start = VORNFISRecordAddress(fis, idx);
  row.datalen = static_cast<uint32_t>(length);
  row.size = VORNFISRecordSize(fis, idx);
  row.balance = static_cast<int32_t>(static_cast<int64_t>(row.size / gEraseBlockSize) -
                                     static_cast<int64_t>(blocks));
  row.nblockchange = 0;
  row.fneedupdate = 1;
  return blocks;
}

// Removes the temporary image on every path.
struct TempImage {
  ~TempImage() { vxm::sys::unlink(kImageBuffer); }
};

enum class Verdict { kDiffers, kSame, kUnknown };

bool CksumOf(const char* path, char (&cksum)[16], char (&size)[16]) {
  std::memset(cksum, 0, sizeof cksum);
  std::memset(size, 0, sizeof size);
  // No words is no checksum: two empty texts must never compare equal.
  return UPDTFileCksumGet(path, cksum, size) == 0 && cksum[0] && size[0];
}

bool PadWithErased(int fd, uint64_t count) {
  char ff[4096];
  std::memset(ff, 0xFF, sizeof ff);
  while (count > 0) {
    size_t n = count < sizeof ff ? static_cast<size_t>(count) : sizeof ff;
    ssize_t w = vxm::sys::write(fd, ff, n);
    if (w <= 0) return false;
    count -= static_cast<uint64_t>(w);
  }
  return true;
}

// Whether the boot loader in flash differs from the patch's image padded
// with 0xFF to the partition's length.
Verdict CompareBootLoader(const std::string& image, uint64_t length) {
  char flashSum[16], flashBytes[16];
  if (!CksumOf(kBootLoaderDevice, flashSum, flashBytes)) return Verdict::kUnknown;
  TempImage temp;
  int rc = VLIBCExecl("/bin/cp", VLIBC_FORK_TOOL, vxm::ChildArg(image).c_str(),
                      vxm::ChildArg(kImageBuffer).c_str(), nullptr);
  if (rc != 0) {
    VXM_LOG_AT(vxm::log::kSrcUtil, "fail to copy Image (%s) to a temp file. WEXITSTATUS()=%d",
               image.c_str(), rc);
    return Verdict::kDiffers;
  }
  vxm::UniqueFd fd(vxm::sys::open(kImageBuffer, O_WRONLY | O_APPEND | O_CLOEXEC));
  if (fd.get() < 0) {
    VXM_LOG_AT(vxm::log::kSrcUtil, "fail to open %s", kImageBuffer);
    return Verdict::kUnknown;
  }
  char* end = nullptr;
  errno = 0;
  unsigned long long deviceBytes = std::strtoull(flashBytes, &end, 10);
  if (errno || *end) return Verdict::kUnknown;
  if (deviceBytes > length && !PadWithErased(fd.get(), deviceBytes - length))
    return Verdict::kUnknown;
  fd = vxm::UniqueFd();
  char imageSum[16], imageBytes[16];
  if (!CksumOf(kImageBuffer, imageSum, imageBytes)) return Verdict::kUnknown;
  return std::strncmp(flashSum, imageSum, sizeof flashSum) == 0 ? Verdict::kSame
                                                                : Verdict::kDiffers;
}

// Fills one row; gives the erase blocks counted for it.
uint64_t FillRow(UPDTPatchInfo& row, const void* fis, int idx) {
  std::string image = vxm::boot::PatchPath(row.file ? row.file : "");
  struct stat st;
  if (!row.file || vxm::sys::stat(image.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    VXM_LOG_OP(LOG_ERR, "UPDTInitPatchInfo", "file [%s] not included in the patch package ",
               row.file ? row.file : "");
    FillUnchanged(row, fis, idx);
    return 0;
  }
  uint64_t length = static_cast<uint64_t>(st.st_size);
  if (std::strcmp(row.file, kBootLoaderImage) == 0) {
    switch (CompareBootLoader(image, length)) {
      case Verdict::kDiffers:
        break;
      case Verdict::kSame:
        VXM_LOG_AT(vxm::log::kSrcUtil,
                   "Skipping %s due to the checksum matches the given MTD or one of white list "
                   "checksums",
                   row.file);
        FillUnchanged(row, fis, idx);
        return 0;
      case Verdict::kUnknown:
        VXM_LOG_AT(vxm::log::kSrcUtil,
                   "Skipping %s: cannot compare it with %s, flash left unchanged", row.file,
                   kBootLoaderDevice);
        FillUnchanged(row, fis, idx);
        return 0;
    }
  }
  return FillFromImage(row, fis, idx, length);
}

// A resize rewrites the directory one entry at a time: a run stopped between
// a grown partition's entry and its neighbour's leaves the two overlapping.
// Planned from that, the neighbour would stay half moved and the update
// would end as done. The partitions that resizing moves are checked.
bool Overlapping(const void* fis, int count) {
  static constexpr const char* kMoved[] = {"RedBoot", "zImage", "rd.gz", "vendor"};
  auto moved = [&](int i) {
    for (const char* name : kMoved)
      if (VORNFISRecordNameIs(fis, i, name)) return true;
    return false;
  };
  for (int i = 0; i < count; ++i) {
    if (!moved(i) || VORNFISRecordSize(fis, i) == 0) continue;
    const uint64_t a = VORNFISRecordAddress(fis, i), aEnd = a + VORNFISRecordSize(fis, i);
    for (int j = i + 1; j < count; ++j) {
      if (!moved(j) || VORNFISRecordSize(fis, j) == 0) continue;
      const uint64_t b = VORNFISRecordAddress(fis, j), bEnd = b + VORNFISRecordSize(fis, j);
      if (a < bEnd && b < aEnd) {
        VXM_LOG_OP(LOG_ERR, "UPDTInitPatchInfo",
                   "partitions [%s] and [%s] overlap in the FIS directory",
                   VORNFISRecordName(fis, i).c_str(), VORNFISRecordName(fis, j).c_str());
        return true;
      }
    }
  }
  return false;
}

}  // namespace

int UPDTInitPatchInfo(const void* fis, int count) {
  if (!fis || count < 1) {
    VXM_LOG_FUNC(LOG_ERR, "parameter error ");
    return -1;
  }
  const char* device = SzUPDTGetDeviceByName("FIS directory");
  mtd_info_user info{};
  if (!device || VORNMTDGetDeviceInfo(device, &info, sizeof info) != 0) {
    VXM_LOG_FUNC(LOG_ERR, "fail to get device info");
    return -1;
  }
  gEraseBlockSize = info.erasesize;
  if (gEraseBlockSize == 0) {
    VXM_LOG_FUNC(LOG_ERR, "gEraseBlockSize == 0");
    return -1;
  }
  uint64_t dirAddress = 0, dirSize = 0, bootAddress = 0;
  for (int i = 0; i < count; ++i) {
    if (VORNFISRecordNameIs(fis, i, "FIS directory")) {
      dirAddress = VORNFISRecordAddress(fis, i);
      dirSize = VORNFISRecordSize(fis, i);
    } else if (VORNFISRecordNameIs(fis, i, "RedBoot")) {
      bootAddress = VORNFISRecordAddress(fis, i);
    }
  }
  if (dirSize == 0 || dirAddress <= bootAddress) {
    VXM_LOG_FUNC(LOG_ERR, "ulAddrMtd7 = %llx, ulAddrMtd0 = %llx, ulSizeMtd7 = %llx",
                 static_cast<unsigned long long>(dirAddress),
                 static_cast<unsigned long long>(bootAddress),
                 static_cast<unsigned long long>(dirSize));
    VXM_LOG_FUNC(LOG_ERR, "flashsize == 0");
    return -1;
  }
  if (Overlapping(fis, count)) return -1;
  // 64 bits: a directory at the top of a 4 GiB space must not wrap.
  uint64_t flashSize = dirAddress + dirSize - bootAddress;
  Syslog(LOG_ERR, "flashsize = 0x%08llX, eraseblock = 0x%08X",
         static_cast<unsigned long long>(flashSize), gEraseBlockSize);

  uint64_t total = 0;
  for (int r = 0; r < gBootFileTableCount; ++r) {
    UPDTPatchInfo& row = gBootFileTable[r];
    int idx = GetIdxByName(row.part, fis, count);
    if (idx < 0) {
      VXM_LOG_FUNC(LOG_ERR, "get idx of partition %d [%s] fail", r, row.part ? row.part : "");
      return -1;
    }
    uint64_t blocks = FillRow(row, fis, idx);
    Syslog(LOG_ERR,
           "PATCHINFO: part[%s] file[%s] start = [0x%08X] size[0x%d] datalen=[0x%08lX] nblock[%d] "
           "balance[%d] fneedupdate[%d]",
           row.part, row.file ? row.file : "", row.start, static_cast<int>(row.size),
           static_cast<unsigned long>(row.datalen), static_cast<int>(blocks), row.balance,
           row.fneedupdate);
    total += blocks;
  }
  if (total > flashSize / gEraseBlockSize) {
    VXM_LOG_FUNC(LOG_ERR, "the binary size exceeds flash size limit(total = %d)",
                 static_cast<int>(total));
    return -1;
  }
  return 0;
}
