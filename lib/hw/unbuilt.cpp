// Operations of this library that the disk code calls but that are not
// built yet. Each answers as when its unit or reading is not there; an
// entry goes when its real operation lands.
#include "hw/hw.h"

// No expansion unit is known: no position, no unit name.
int VORNEBoxDiskLookup(const char*, char*, int) { return -1; }
int VORNEBoxDiskLookupAnyUnit(const char*, char*, int) { return -1; }

// No reading succeeded.
int VORNDiskTemperatureGet(const char*) { return -1; }

// The disk did not answer its identity.
int SmartFirmAndSerialRead(const char*, char*, int, char*, int) { return -1; }

// No disk can be listed yet.
int VORNDiskInfoEnum(const VORNDiskEnumFilter*, VORNDiskInfoList**) { return -1; }
VORNDiskInfoList* VORNDriveBundleDiskEnumFree(VORNDiskInfoList* pList) {
  while (pList) {
    VORNDiskInfoList* next = pList->pNext;
    VORNDiskInfoFree(pList->pInfo);
    delete pList;
    pList = next;
  }
  return nullptr;
}
int VORNDiskInfoListFilter(VORNDiskInfoList**, int (*)(const VORNDiskInfoList*)) { return 0; }
int VORNDiskInfoNodeIsSysd(const VORNDiskInfoList*) { return 1; }
