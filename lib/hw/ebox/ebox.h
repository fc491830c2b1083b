// Expansion units: chip handles, unit handles and unit host records. Users
// include "hw/hw.h".
#pragma once

#include <cstdint>

#include "vlibc/szlist.h"

// ---- Chip handles ----------------------------------------------------------

// A chip of an expansion unit (a model handle) or a whole unit (a unit
// handle, whose slots dispatch to the chain of its chips' handles). A null
// slot: the handle does not offer the operation. Actions give 1 or 0,
// queries the value or -1.
typedef struct _tag_VORNEBoxHandle VORNEBoxHandle;
struct _tag_VORNEBoxHandle {
  char szGpioPath[4096];  // host directory + "vorn_pm_gpio"
  char szInfoPath[4096];  // host directory + "vorn_pm_info"
  int32_t unit;           // SCSI host number
  int32_t Semid;          // the chip's lock; negative until obtained
  // Model handle: the next chip of the unit. Unit handle: the first chip.
  VORNEBoxHandle* next;

  uint32_t (*GpioAddrGet)(VORNEBoxHandle* h, int reg);  // 255: no such register
  uint32_t (*GpioValueHook)(VORNEBoxHandle* h, uint32_t value);
  int (*ReadGpio)(VORNEBoxHandle* h, int reg, uint32_t* value);
  int (*WriteGpio)(VORNEBoxHandle* h, uint32_t value);
  int (*IsPowerOn)(VORNEBoxHandle* h, uint32_t* input);    // input already read, or null
  int (*WhichFanErr)(VORNEBoxHandle* h, uint32_t* input);  // bit i: fan i+1 failed
  int (*FanSpeedGet)(VORNEBoxHandle* h);                   // level 1, 4, 5 or 6
  const char* (*UniqueGet)(VORNEBoxHandle* h);             // model name or "Unknown"
  int (*PowerControl)(VORNEBoxHandle* h, int on);
  int (*LedRaidReadyControl)(VORNEBoxHandle* h, int mode);
  int (*LedDiskStatusControl)(VORNEBoxHandle* h, int state, unsigned index);
  int (*LedDiskStatusAllControl)(VORNEBoxHandle* h, int state);
  int (*FanControl)(VORNEBoxHandle* h, int level);
  int (*VendorIdGet)(VORNEBoxHandle* h, char* buf, int size);
  int (*DeviceIdGet)(VORNEBoxHandle* h, char* buf, int size);
  int (*RedundantPowerStatGet)(VORNEBoxHandle* h, uint32_t* flags);
  int (*DiskPathGet)(VORNEBoxHandle* h, char* buf, int size);
  int (*ErrorProcessGet)(VORNEBoxHandle* h, int* inError);
  int (*HasDeviceList)(VORNEBoxHandle* h);
  int (*MaxDiskGet)(VORNEBoxHandle* h);
  int (*FanCountGet)(VORNEBoxHandle* h);
  int (*Wait)(VORNEBoxHandle* h);
  int (*Signal)(VORNEBoxHandle* h);
  int (*PsuBuzzerMute)(VORNEBoxHandle* h);
  int (*PowerBtnDisableSet)(VORNEBoxHandle* h, int disable);
  int (*IsPowerBtnDisabled)(VORNEBoxHandle* h);
  int (*IsSupportPowerBtnDisable)(VORNEBoxHandle* h);
  int (*SwitchModeGet)(VORNEBoxHandle* h);
  int (*DeepSleepLedCtl)(VORNEBoxHandle* h, int on);
  int (*LedDiskLight)(VORNEBoxHandle* h, int on);
};

// Model handles. szHostDir is "/sys/class/scsi_host/hostN/".
int VORNEBoxHandleGet(const char* szHostDir, VORNEBoxHandle* pHandle, int unit);
bool VORNEBoxIsPresent(const char* szHostDir);
bool VORNEBoxIs3xxxFamily(const char* szDeviceId);
bool VORNEBoxIs9705Family(const char* szDeviceId);
// Frees the handle and every handle behind it; for a handle embedded in a
// record pass its next instead. Returns null.
VORNEBoxHandle* VORNEBoxHandleFree(VORNEBoxHandle* pHandle);

// Attributes of the chip's vorn_pm_info: 1 when found and copied.
int VORNEBoxInfoAttrGet(const char* szKey, const char* szPath, char* szBuf, int cbBuf);
int VORNEBoxDeviceIdGet(VORNEBoxHandle* h, char* szBuf, int cbBuf);
int VORNEBoxVendorIdGet(VORNEBoxHandle* h, char* szBuf, int cbBuf);
int VORNEBoxHostInfoDeviceEmidGet(VORNEBoxHandle* h, char* szBuf, int cbBuf);
int VORNEBoxHostInfoDeviceUniqueGet(VORNEBoxHandle* h, char* szBuf, int cbBuf);
int VORNEBoxDeviceListGet(VORNEBoxHandle* h, char* szBuf, int cbBuf);
int VORNEBoxPortNoGet(VORNEBoxHandle* h, char* szBuf, int cbBuf);
int VORNEBoxSataHostGet(VORNEBoxHandle* h, char* szBuf, int cbBuf);
int VORNEBoxHasDeviceList(VORNEBoxHandle* h);
int VORNEBoxHostInfoErrorProcessGet(VORNEBoxHandle* h, int* pInError);
const char* VORNEBox3xxxUniqueGet(VORNEBoxHandle* h);
const char* VORNEBox9705UniqueGet(VORNEBoxHandle* h);
int VORNEBoxMaxDiskGet(VORNEBoxHandle* h);
int VORNEBoxFanCountGet(VORNEBoxHandle* h);

// The chip's lock, a System V semaphore shared by every process.
int VORNEBox3xxxSemGet(VORNEBoxHandle* h, int* pSemid);
int VORNEBox3xxxWait(VORNEBoxHandle* h);
int VORNEBox3xxxSignal(VORNEBoxHandle* h);

// GPIO access; lock 1 takes the chip's lock around the one access.
int VORNEBoxGpioWrite(VORNEBoxHandle* h, uint32_t value);
int VORNEBoxGpioInfoGet(int reg, VORNEBoxHandle* h, uint32_t* pValue, int lock);
int VORNEBoxGpioInfoSet(int reserved, VORNEBoxHandle* h, uint32_t value, int lock);

// 3xxx family (3726 and 3826 chips).
uint32_t VORNEBox3xxxGpioAddrGet(VORNEBoxHandle* h, int reg);
int VORNEBox3xxxReadGpio(VORNEBoxHandle* h, int reg, uint32_t* pValue);
int VORNEBox3xxxWriteGpio(VORNEBoxHandle* h, uint32_t value);
int VORNEBox3xxxIsPowerOn(VORNEBoxHandle* h, uint32_t* pInput);
int VORNEBox3xxxAllInputInfoGet(VORNEBoxHandle* h, uint32_t* pImage);
int VORNEBox3xxxPowerControl(VORNEBoxHandle* h, int on);
int VORNEBox3xxxRedundantPowerStatGet(VORNEBoxHandle* h, uint32_t* pFlags);
int VORNEBox3xxxSingleFanErrGet(VORNEBoxHandle* h, uint32_t* pInput);
int VORNEBox3xxxWhichFanErr(VORNEBoxHandle* h, uint32_t* pInput);
int VORNEBox3xxxFanSpeedGet(VORNEBoxHandle* h);
int VORNEBox3xxxFanControl(VORNEBoxHandle* h, int level);
int VORNEBox3xxxLedRaidReadyControl(VORNEBoxHandle* h, int mode);
int VORNEBox3xxxLedDiskStatusControl(VORNEBoxHandle* h, int state, unsigned index);
int VORNEBox3xxxLedDiskStatusAllControl(VORNEBoxHandle* h, int state);
int VORNEBox3xxxPsuBuzzerMute(VORNEBoxHandle* h);
int VORNEBox3826PowerBtnDisableSet(VORNEBoxHandle* h, int disable);
int VORNEBox3826IsPowerBtnDisabled(VORNEBoxHandle* h);
int VORNEBox3826SwitchModeGet(VORNEBoxHandle* h);

// 9705 family.
uint32_t VORNEBox9705GpioAddrGet(VORNEBoxHandle* h, int reg);
int VORNEBox9705ReadGpio(VORNEBoxHandle* h, int reg, uint32_t* pValue);
int VORNEBox9705WriteGpio(VORNEBoxHandle* h, uint32_t value);
int VORNEBox9705IsPowerOn(VORNEBoxHandle* h, uint32_t* pIgnored);
int VORNEBox9705RedundantPowerStatGet(VORNEBoxHandle* h, uint32_t* pFlags);
int VORNEBox9705WhichFanErr(VORNEBoxHandle* h, uint32_t* pIgnored);
int VORNEBox9705FanSpeedGet(VORNEBoxHandle* h);
int VORNEBox9705FanControl(VORNEBoxHandle* h, int level);
int VORNEBox9705PowerControl(VORNEBoxHandle* h, int on);
int VORNEBox9705LedRaidReadyControl(VORNEBoxHandle* h, int mode);
int VORNEBox9705LedDiskStatusControl(VORNEBoxHandle* h, int state, unsigned index);
int VORNEBox9705LedDiskStatusAllControl(VORNEBoxHandle* h, int state);
int VORNEBox9705LedDiskLight(VORNEBoxHandle* h, int on);
int VORNEBox9705DeepSleepLedCtl(VORNEBoxHandle* h, int on);
int VORNEBox9705PsuBuzzerMute(VORNEBoxHandle* h);
int VORNEBox9705PowerBtnDisableSet(VORNEBoxHandle* h, int disable);
int VORNEBox9705IsPowerBtnDisabled(VORNEBoxHandle* h);
int VORNEBox9705SwitchModeGet(VORNEBoxHandle* h);

// ---- Unit handles ----------------------------------------------------------

// Unit handles: next is the first chip's handle (allocated here, filled by
// the caller with VORNEBoxHandleGet); the slots dispatch to the chain.
int VORNEBoxUnitHandleGet(const char* szHostDir, VORNEBoxHandle* pHandle, int unit);
uint32_t VORNEBoxUnitGpioAddrGet(VORNEBoxHandle* u, int reg);
int VORNEBoxUnitReadGpio(VORNEBoxHandle* u, int reg, uint32_t* pValue);
int VORNEBoxUnitWriteGpio(VORNEBoxHandle* u, uint32_t value);
int VORNEBoxUnitIsPowerOn(VORNEBoxHandle* u, uint32_t* pInput);
int VORNEBoxUnitWhichFanErr(VORNEBoxHandle* u, uint32_t* pInput);
int VORNEBoxUnitFanSpeedGet(VORNEBoxHandle* u);
const char* VORNEBoxUnitUniqueGet(VORNEBoxHandle* u);
int VORNEBoxUnitPowerControl(VORNEBoxHandle* u, int on);
int VORNEBoxUnitLedRaidReadyControl(VORNEBoxHandle* u, int mode);
int VORNEBoxUnitFanControl(VORNEBoxHandle* u, int level);
int VORNEBoxUnitFanCountGet(VORNEBoxHandle* u);
int VORNEBoxUnitRedundantPowerStatGet(VORNEBoxHandle* u, uint32_t* pFlags);
int VORNEBoxUnitPsuBuzzerMute(VORNEBoxHandle* u);
int VORNEBoxUnitPowerBtnDisableSet(VORNEBoxHandle* u, int disable);
int VORNEBoxUnitIsPowerBtnDisabled(VORNEBoxHandle* u);
int VORNEBoxUnitSwitchModeGet(VORNEBoxHandle* u);
int VORNEBoxUnitDeepSleepLedCtl(VORNEBoxHandle* u, int on);
int VORNEBoxUnitIsSupportPowerBtnDisable(VORNEBoxHandle* u);
int VORNEBoxUnitWait(VORNEBoxHandle* u);
int VORNEBoxUnitSignal(VORNEBoxHandle* u);
int VORNEBoxUnitLedDiskStatusControl(VORNEBoxHandle* u, int state, unsigned index);
int VORNEBoxUnitLedDiskStatusAllControl(VORNEBoxHandle* u, int state);
int VORNEBoxUnitLedDiskLight(VORNEBoxHandle* u, int on);
int VORNEBoxUnitDiskCountGet(VORNEBoxHandle* u);
int VORNEBoxUnitErrorProcessGet(VORNEBoxHandle* u, int* pInError);
int VORNEBoxUnitDiskPathGet(VORNEBoxHandle* u, char* szBuf, int cbBuf);

// ---- Unit host records -----------------------------------------------------

// A SCSI host with an expansion-unit chip (a raw record), or a whole unit
// (a merged record: a first chip and the further chips of the same unit).
typedef struct _tag_VORNEBoxHostInfo VORNEBoxHostInfo;
struct _tag_VORNEBoxHostInfo {
  char szVendorId[32];
  char szDeviceId[32];
  char szHostDir[4096];  // "/sys/class/scsi_host/hostN/"
  uint32_t unit;         // N
  // Raw records 1; merged ones the 1-based place in /tmp/eunitseq (1 when
  // the file gives no list, 0 when the unit is not in it).
  uint32_t seq;
  int32_t deepSleep;     // deepsleep_support is "yes"
  VLIBSzList* pslDisks;  // device paths of the unit's disks
  // Raw records: the chip's model handle; merged ones: the unit handle.
  VORNEBoxHandle handle;
  VORNEBoxHostInfo* next;
};

int VORNEBoxHostInfoGet(VORNEBoxHostInfo* pRaw);
int VORNEBoxHostIsPrimary(VORNEBoxHostInfo* pInfo);
int VORNEBoxHostInfoMergeOne(VORNEBoxHostInfo** ppHead, VORNEBoxHostInfo* pRaw, VLIBSzList* pslSeq);
int VORNEBoxHostInfoAttach(VORNEBoxHostInfo* pUnit, VORNEBoxHandle* pHandle);
// Index of the disk in its unit's list with the unit's name ("Tivra-1") in
// the buffer, or -1.
int VORNEBoxHostNameGet(const char* szDisk, char* szName, int cbName, VORNEBoxHostInfo* pList);
int VORNEBoxHostInfoDeepSleepSupportGet(VORNEBoxHostInfo* pInfo, char* szBuf, int cbBuf);
int VORNScsiHostEnum(VORNEBoxHostInfo** ppList);
int VORNScsiHostInfoFill(const char* szEntry, VORNEBoxHostInfo* pRaw);
VORNEBoxHostInfo* VORNEBoxHostInfoMerge(VORNEBoxHostInfo* pRaw);
void VORNEBoxHostInfoListFree(VORNEBoxHostInfo* pList);
int VORNEBoxIsSupported(void);
int VORNEBoxDiskLookup(const char* szDevPath, char* szName, int cbName);
int VORNEBoxDiskLookupAnyUnit(const char* szDevPath, char* szName, int cbName);
