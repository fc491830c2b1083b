// The flash write: each marked partition resized as planned, erased,
// written and verified with retries, then given its FIS entry.

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "boot/flash_patch_info.h"
#include "boot/mtd.h"
#include "boot/patch_info.h"
#include "platform/io.h"
#include "updater/boot/boot_util.h"
#include "updater/boot/flash_internal.h"
#include "updater/boot/flash_update.h"
#include "updater/updater_globals.h"

namespace {

constexpr uint32_t kEraseChunk = 0x80000;
constexpr int64_t kWriteBlock = 0x4000;
constexpr int64_t kCompareBlock = 0x2000;
constexpr int kAttempts = 3;

// The operation every line of the write names, in FLASH_STEP_LOG's "(op) "
// or before its own text.
constexpr const char* kOp = "UPDTDoPatch";

enum class Attempt { kDone, kRetry, kGiveUp, kAbort };

void EraseRange(int fd, const char* device, uint32_t offset, uint32_t length, uint64_t work) {
  if (VORNMTDErasePartitionRange(fd, device, offset, length) != 0)
    VXM_LOG_NAMED(LOG_ERR, kOp, "VORNMTDErasePartitionRange() %d - %d fail",
                  static_cast<int>(offset), static_cast<int>(offset + length));
  gullProgressDone += work;
  updt::boot::FlashProgressWrite();
}

// One erase, write and read-back of a partition.
Attempt WritePartition(const UPDTPatchInfo& row, const char* device, ssize_t attempt,
                       uint64_t earlier) {
  gullProgressDone = gullProgressBase + earlier;
  updt::boot::FlashProgressWrite();
  if (VORNMTDUnlock(device) != 0) {
    VXM_LOG_NAMED(LOG_ERR, kOp, "unlock [%s] fail", device);
    return Attempt::kRetry;
  }
  FLASH_STEP_LOG(kOp, "Try to Erase MTD Partition(%s), [%zd/%d]...", device, attempt, kAttempts);
  mtd_info_user info{};
  if (VORNMTDGetDeviceInfo(device, &info, sizeof info) != 0) {
    vxm::log::Syslog(LOG_ERR, "Failed to get information of the device [%s]!!\n", device);
    return Attempt::kGiveUp;
  }
  // A zero erase block would never advance the erase.
  if (info.erasesize == 0 || info.erasesize > kEraseChunk) {
    FLASH_STEP_LOG(kOp, "ERROR!! Erase Size Per Cycle Smaller Than Flash Minimal Erase Size!!");
    return Attempt::kGiveUp;
  }
  const uint32_t whole = info.size / kEraseChunk * kEraseChunk;
  if ((info.size - whole) % info.erasesize != 0) {
    VXM_LOG_NAMED(LOG_ERR, kOp, "VORNMTDErasePartition() fail, Erase MTD rest of size fail !!");
    return Attempt::kRetry;
  }
  vxm::UniqueFd fd(VORNMTDOpenPartition(device, O_RDWR));
  if (!fd) return Attempt::kAbort;
  for (uint32_t off = 0; off < whole; off += kEraseChunk)
    EraseRange(fd.get(), device, off, kEraseChunk, 5ull * kEraseChunk);
  for (uint32_t off = whole; off < info.size; off += info.erasesize)
    EraseRange(fd.get(), device, off, info.erasesize, 5ull * info.erasesize);
  fd.reset();
  gullProgressBase += 5ull * info.size;

  const std::string image = vxm::boot::PatchPath(row.file);
  FLASH_STEP_LOG(kOp, "Try to Write MTD Partition(%s), [%zd/%d]...", device, attempt, kAttempts);
  if (UPDTCopyFile(image.c_str(), device, row.datalen, kWriteBlock) != 0) return Attempt::kRetry;
  FLASH_STEP_LOG(kOp, "Try to Verify MTD Partition(%s), [%zd/%d]...", device, attempt, kAttempts);
  if (UPDTVerifyFile(image.c_str(), device, row.datalen, kCompareBlock) != 0)
    return Attempt::kRetry;
  return Attempt::kDone;
}

}  // namespace

int UPDTDoPatch(void* fis, int count) {
  if (!fis || count < 1) {
    UPDT_FLASH_LOG("parameter error ");
    return -1;
  }
  UPDTPatchInfo* rows = gBootFileTable;
  const int n = gBootFileTableCount;
  bool shortRow = false;
  for (int i = 0; i < n; ++i) shortRow |= rows[i].balance < 0;
  if (shortRow) {
    UPDT_FLASH_LOG("NEED RESIZE THE PARTITION");
    if (ErrUPDTAdjustPartitionSize(rows, n) != 0) {
      UPDT_FLASH_LOG("fail to resize");
      return -1;
    }
  }
  uint64_t sum = 0;
  for (int i = 0; i < n; ++i)
    if (rows[i].fneedupdate == 1) sum += rows[i].datalen;
  gullProgressTotal = static_cast<uint64_t>(static_cast<double>(gullProgressTotal + sum) * 7.7);

  uint64_t earlier = 0;  // twice the data of the rows written before
  for (int i = 0; i < n; ++i) {
    const UPDTPatchInfo& row = rows[i];
    if (row.fneedupdate != 1) {
      VXM_LOG_NAMED(LOG_ERR, __func__, "skip updating [%s]", row.part);
      continue;
    }
    const char* device = SzUPDTGetDeviceByName(row.part);
    if (!device) {
      UPDT_FLASH_LOG("fail to get device path");
      return -1;
    }
    if (VORNMTDModifyPartitionSize(device, row.start, row.size) != 0) {
      VXM_LOG_NAMED(LOG_ERR, __func__, "VORNMTDModifyPartitionSize() fail");
      return -1;
    }
    ssize_t attempt = 0;
    Attempt result = Attempt::kRetry;
    for (; attempt < kAttempts; ++attempt) {
      result = WritePartition(row, device, attempt, earlier);
      if (result == Attempt::kAbort) return -1;
      if (result != Attempt::kRetry) break;
    }
    if (result != Attempt::kDone) {
      FLASH_STEP_LOG(kOp, "Try to Update [%s] %zd counts failed ...", device, attempt);
      return -1;
    }
    VORNMTDFISEntry entry = VORNMTDFISEntryMake(row.part, row.start, row.size, row.datalen);
    if (VORNMTDModifyFISEntry(gszDevMtdPartition, &entry) != 0) {
      VXM_LOG_NAMED(LOG_ERR, __func__, "VORNMTDModifyFISEntry() fail");
      return -1;
    }
    VXM_LOG_NAMED(LOG_ERR, __func__, "Finish updating [%s]", row.part);
    earlier += 2ull * row.datalen;
  }
  return 0;
}
