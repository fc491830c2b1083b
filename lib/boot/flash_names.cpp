// Partition names in the flash plan: the device of a named partition, a
// name's place in the FIS directory and the directory's reserved names.
#include <strings.h>
#include <syslog.h>

#include "boot/flash_patch_info.h"
#include "boot/mtd.h"
#include "platform/log.h"

using vxm::log::Syslog;

uint32_t gEraseBlockSize = 0;

const char* SzUPDTGetDeviceByName(const char* name) {
  if (!name) {
    Syslog(LOG_ERR, "%s(%d): parameter error", __func__, __LINE__);
    return nullptr;
  }
  for (int i = 0; i < kUPDTPartitionDeviceMax && gPartitionDeviceTable[i].name; ++i)
    if (::strcasecmp(gPartitionDeviceTable[i].name, name) == 0)
      return gPartitionDeviceTable[i].device;
  Syslog(LOG_ERR, "%s(%d): unknown partition name [%s]", __func__, __LINE__, name);
  return nullptr;
}

int GetIdxByName(const char* name, const void* fis, int count) {
  if (!name || !fis) {
    Syslog(LOG_ERR, "%s(%d): parameter error", __func__, __LINE__);
    return -1;
  }
  for (int i = 0; i < count; ++i)
    if (VORNFISRecordNameIs(fis, i, name)) return i;
  Syslog(LOG_ERR, "%s(%d): unknown partition name [%s]", __func__, __LINE__, name);
  return -1;
}

int UPDTIsFISReservedName(const char* name) {
  if (!name) return 0;
  for (const char* r : {"vendor", "RedBoot Config", "FIS directory"})
    if (::strcasecmp(name, r) == 0) return 1;
  return 0;
}
