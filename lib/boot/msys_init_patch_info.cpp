// The MSys flash plan: each row's place from the partition records, its
// image length or its kept data, and the flash-size limit.
#include <sys/stat.h>
#include <syslog.h>

#include <string>

#include "boot/flash_internal.h"
#include "boot/flash_patch_info.h"
#include "boot/msys.h"
#include "boot/mtd.h"
#include "platform/log.h"
#include "platform/sys.h"

using vxm::log::Syslog;

namespace {

// The length of the patch's image for the row, or -1 when it has none.
int64_t ImageLength(const UPDTPatchInfo& row) {
  if (!row.file) return -1;
  struct stat st;
  const std::string image = vxm::boot::PatchPath(row.file);
  if (vxm::sys::stat(image.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<int64_t>(st.st_size);
}

}  // namespace

int UPDTMSysInitPatchInfo(const void* records, int count) {
  // Row i is paired with record i: never more rows than records.
  if (!records || count < 1 || gBootFileTableCount > count) {
    VXM_LOG_FUNC(LOG_ERR, "parameter error ");
    return -1;
  }
  gEraseBlockSize = vxm::msys::kUnitSize;
  Syslog(LOG_ERR, "Available flash units = %d blocks, eraseblock = %d bytes",
         static_cast<int>(vxm::msys::kUnits), static_cast<int>(gEraseBlockSize));
  uint64_t total = 0;
  for (int i = 0; i < gBootFileTableCount; ++i) {
    UPDTPatchInfo& row = gBootFileTable[i];
    const int64_t length = ImageLength(row);
    uint64_t units;
    row.start = VORNFISRecordAddress(records, i);
    row.size = VORNFISRecordSize(records, i);
    if (length < 0) {
      VXM_LOG_FUNC(LOG_ERR, "file [%s] not included in the patch package ",
                   row.file ? row.file : "");
      row.datalen = VORNFISRecordDataLength(records, i);
      row.fneedupdate = 0;
      units = UPDTMSysUnits(row.datalen);
    } else {
      row.datalen = static_cast<uint32_t>(length);
      row.fneedupdate = 1;
      units = vxm::boot::BlocksFor(static_cast<uint64_t>(length), gEraseBlockSize);
    }
    row.balance = static_cast<int32_t>(static_cast<int64_t>(row.size / gEraseBlockSize) -
                                       static_cast<int64_t>(units));
    row.nblockchange = 0;
    total += units;
    Syslog(LOG_ERR,
           "PATCHINFO: partition[%s] file[%s] start = [0x%08X] size[0x%d] datalen=[0x%08lX] "
           "nblock[%d] balance[%d] fneedupdate[%d]",
           row.part ? row.part : "", row.file ? row.file : "", row.start,
           static_cast<int>(row.size), static_cast<unsigned long>(row.datalen),
           static_cast<int>(units), row.balance, row.fneedupdate);
  }
  if (total > vxm::msys::kUnits) {
    VXM_LOG_FUNC(LOG_ERR, "the binary size exceeds flash size limit(total = %d blocks)",
                 static_cast<int>(total));
    return -1;
  }
  return 0;
}
