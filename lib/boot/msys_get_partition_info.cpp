// The MSys flash's partition table, handed out as FIS directory records.
#include <fcntl.h>
#include <syslog.h>

#include <cerrno>
#include <cstring>

#include "boot/msys.h"
#include "boot/mtd.h"
#include "platform/io.h"
#include "platform/log.h"
#include "platform/sys.h"

int UPDTMSysGetPartitionInfo(void* records) {
  if (!records) {
    VXM_LOG_FUNC(LOG_ERR, "parameter error");
    return -1;
  }
  vxm::msys::Table table = {};
  vxm::UniqueFd fd(vxm::sys::open(vxm::msys::kControlDevice, O_RDWR | O_CLOEXEC));
  if (!fd) {
    VXM_LOG_FUNC(LOG_ERR, "fail to open /dev/mtd0, errno = %d", errno);
    return -1;
  }
  if (vxm::sys::ioctl(fd.get(), vxm::msys::kGetTable, table) != 0) {
    VXM_LOG_FUNC(LOG_ERR, "fail to get partition information, errno = %d", errno);
    return -1;
  }
  auto* out = static_cast<unsigned char*>(records);
  uint32_t address = 0;
  for (int i = 0; i < kUPDTMSysPartitions; ++i) {
    unsigned char* rec = out + static_cast<size_t>(i) * VORN_FIS_RECORD_SIZE;
    std::memset(rec, 0, VORN_FIS_RECORD_SIZE);
    std::strncpy(reinterpret_cast<char*>(rec), kUPDTMSysTemplate[i].part,
                 vxm::flash::kFisNameSize - 1);
    vxm::flash::StoreLE32(rec + vxm::flash::kFisAddressOffset, address);
    vxm::flash::StoreLE32(rec + vxm::flash::kFisSizeOffset, table[i].size);
    vxm::flash::StoreLE32(rec + vxm::flash::kFisDataLengthOffset, table[i].datalen);
    address += table[i].size;
  }
  return kUPDTMSysPartitions;
}
