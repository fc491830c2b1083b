// Partition names in the flash plan: the device of a named partition, a
// name's place in the FIS directory and the directory's reserved names.
#include <strings.h>
#include <syslog.h>

#include "boot/flash_patch_info.h"
#include "boot/mtd.h"
#include "platform/log.h"

uint32_t gEraseBlockSize = 0;

const char* SzUPDTGetDeviceByName(const char* name) {
  if (!name) {
    VXM_LOG_FUNC(LOG_ERR, "parameter error");
    return nullptr;
  }
  for (int i = 0; i < kUPDTPartitionDeviceMax && gPartitionDeviceTable[i].name; ++i)
    if (::strcasecmp(gPartitionDeviceTable[i].name, name) == 0)
      return gPartitionDeviceTable[i].device;
  VXM_LOG_FUNC(LOG_ERR, "unknown partition name [%s]", name);
  return nullptr;
}

int GetIdxByName(const char* name, const void* fis, int count) {
  if (!name || !fis) {
    VXM_LOG_FUNC(LOG_ERR, "parameter error");
    return -1;
  }
  for (int i = 0; i < count; ++i)
    if (VORNFISRecordNameIs(fis, i, name)) return i;
  VXM_LOG_FUNC(LOG_ERR, "unknown partition name [%s]", name);
  return -1;
}

int UPDTIsFISReservedName(const char* name) {
  if (!name) return 0;
  for (const char* r : {"vendor", "RedBoot Config", "FIS directory"})
    if (::strcasecmp(name, r) == 0) return 1;
  return 0;
}
