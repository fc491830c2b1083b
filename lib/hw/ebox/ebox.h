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

// Model handles. szHostDir is "/sys/class/scsi_host/hostN/". 1 with the
// chip's handle (slots by family, model and EMID; no semaphore: Semid -1,
// logged); 0 when no chip is there or its attributes do not read. No code.
int VORNEBoxHandleGet(const char* szHostDir, VORNEBoxHandle* pHandle, int unit);
// True when units are supported and the host's info lists devices; no code.
bool VORNEBoxIsPresent(const char* szHostDir);
// True for a device id naming 3726 or 3826; no code.
bool VORNEBoxIs3xxxFamily(const char* szDeviceId);
// True for one naming 9705; no code.
bool VORNEBoxIs9705Family(const char* szDeviceId);
// Frees the handle and every handle behind it; for a handle embedded in a
// record pass its next instead. Returns null; no code.
VORNEBoxHandle* VORNEBoxHandleFree(VORNEBoxHandle* pHandle);

// Attributes of the chip's vorn_pm_info: 1 when found and copied. A getter
// of one attribute gives 0 for no handle or a buffer below the size it names.
// The key of the file at szPath; 0 with the reader's code.
int VORNEBoxInfoAttrGet(const char* szKey, const char* szPath, char* szBuf, int cbBuf);
// "deviceid" (32).
int VORNEBoxDeviceIdGet(VORNEBoxHandle* h, char* szBuf, int cbBuf);
// "vendorid".
int VORNEBoxVendorIdGet(VORNEBoxHandle* h, char* szBuf, int cbBuf);
// "EMID" (32; a failed read logged).
int VORNEBoxHostInfoDeviceEmidGet(VORNEBoxHandle* h, char* szBuf, int cbBuf);
// "Unique" (32; a failed read logged).
int VORNEBoxHostInfoDeviceUniqueGet(VORNEBoxHandle* h, char* szBuf, int cbBuf);
// "vorn_device_list" (512).
int VORNEBoxDeviceListGet(VORNEBoxHandle* h, char* szBuf, int cbBuf);
// "port_no" (32).
int VORNEBoxPortNoGet(VORNEBoxHandle* h, char* szBuf, int cbBuf);
// "sata_host" (32).
int VORNEBoxSataHostGet(VORNEBoxHandle* h, char* szBuf, int cbBuf);
// 1 when the device list is not empty, else 0.
int VORNEBoxHasDeviceList(VORNEBoxHandle* h);
// 1 with *pInError from "error_handle" (yes 1, no 0); 0 when it does not read or holds another
// word (logged).
int VORNEBoxHostInfoErrorProcessGet(VORNEBoxHandle* h, int* pInError);
// The 3xxx model's name, "Unknown" for another model, no handle or no "Unique"; no code.
const char* VORNEBox3xxxUniqueGet(VORNEBoxHandle* h);
// The 9705 model's name, or "Unknown": with 0x0D00 for no handle, 0x2A00 without "Unique".
const char* VORNEBox9705UniqueGet(VORNEBoxHandle* h);
// The model's disk count; -1 for no handle, error processing or an unknown model. No code.
int VORNEBoxMaxDiskGet(VORNEBoxHandle* h);
// The model's fan count, as VORNEBoxMaxDiskGet.
int VORNEBoxFanCountGet(VORNEBoxHandle* h);

// The chip's lock, a System V semaphore shared by every process.
// 1 with the chip's semaphore (keyed by unit, made with value 1 on first use); 0 without a code.
int VORNEBox3xxxSemGet(VORNEBoxHandle* h, int* pSemid);
// Takes the chip's lock (the semaphore got first when needed); 1, or 0 logged.
int VORNEBox3xxxWait(VORNEBoxHandle* h);
// Gives it back; 1, or 0 logged.
int VORNEBox3xxxSignal(VORNEBoxHandle* h);

// GPIO access; lock 1 takes the chip's lock around the one access. 1 done,
// 0 not (a failed lock or write logged); no code.
// Writes one word to the gpio file.
int VORNEBoxGpioWrite(VORNEBoxHandle* h, uint32_t value);
// Reads a register through the ReadGpio slot (none: 1, value untouched); 0 also for register 0.
int VORNEBoxGpioInfoGet(int reg, VORNEBoxHandle* h, uint32_t* pValue, int lock);
// Writes value through the WriteGpio slot (none: 1).
int VORNEBoxGpioInfoSet(int reserved, VORNEBoxHandle* h, uint32_t value, int lock);

// 3xxx family (3726 and 3826 chips). A NULL handle or an error state that
// does not read fails; during error processing actions give 1 and queries
// the value noted, without touching the chip. No code unless noted.
// The select of an input register: reg << 7.
uint32_t VORNEBox3xxxGpioAddrGet(VORNEBoxHandle* h, int reg);
// 1 with the selected register's value; 0 with 0x0D00 (NULL, register 0) or 0x2A00.
int VORNEBox3xxxReadGpio(VORNEBoxHandle* h, int reg, uint32_t* pValue);
// 1 when the output image (hooked, with the output select) is written; 0 with 0x0D00 or 0x2A00.
int VORNEBox3xxxWriteGpio(VORNEBoxHandle* h, uint32_t value);
// 1 on, 0 off, from pInput or register 4 (under the lock); -1 when it cannot tell; error: 1.
int VORNEBox3xxxIsPowerOn(VORNEBoxHandle* h, uint32_t* pInput);
// 1 with the output image rebuilt from registers 3 (6 on further chips of some units), 4 and 5
// of a unit that is on; 0 otherwise, the image 0.
int VORNEBox3xxxAllInputInfoGet(VORNEBoxHandle* h, uint32_t* pImage);
// 1 when a press of the power line (held 5 ms for on, 7 s for off) was sent; 0 when the unit is
// there already, its state unknown or a step fails; error: 1.
int VORNEBox3xxxPowerControl(VORNEBoxHandle* h, int on);
// The good supplies' count (bit i of *pFlags: supply i+1); -1 on failure; error: 255.
int VORNEBox3xxxRedundantPowerStatGet(VORNEBoxHandle* h, uint32_t* pFlags);
// 1 when the fault bit shows in one of three samples 100 ms apart, else 0; -1 when the first
// read fails; error: 0.
int VORNEBox3xxxSingleFanErrGet(VORNEBoxHandle* h, uint32_t* pInput);
// Bit i: fan i+1 failed in one of three samples; 0 when the unit is off; -1 on failure (or the fan
// count when below 1); error: 0.
int VORNEBox3xxxWhichFanErr(VORNEBoxHandle* h, uint32_t* pInput);
// Level 4 or 6 of a running unit's fans, else 1 (failures too); error: 6.
int VORNEBox3xxxFanSpeedGet(VORNEBoxHandle* h);
// Sets the fan level (1 to 9; another logged and refused); 1 or 0; error: 1.
int VORNEBox3xxxFanControl(VORNEBoxHandle* h, int level);
// Sets the RAID-ready LED (mode 0 to 2); 1 or 0; error: 1.
int VORNEBox3xxxLedRaidReadyControl(VORNEBoxHandle* h, int mode);
// Sets the LED of a disk the model has (state 3 off, 4 on); 1 or 0; error: 1.
int VORNEBox3xxxLedDiskStatusControl(VORNEBoxHandle* h, int state, unsigned index);
// The same for every disk LED.
int VORNEBox3xxxLedDiskStatusAllControl(VORNEBoxHandle* h, int state);
// Pulses the supplies' buzzer mute line; 1 or 0; error: 1.
int VORNEBox3xxxPsuBuzzerMute(VORNEBoxHandle* h);
// 1 when the button is or becomes disabled as asked (error: 1); 0 with 0x0D00, 0x2A00, 0x2D00 (no
// query slot), or as the query fails.
int VORNEBox3826PowerBtnDisableSet(VORNEBoxHandle* h, int disable);
// Register 5 bit 4: 1 disabled, 0 not (error: 0); -1 with 0x0D00 or 0x2A00.
int VORNEBox3826IsPowerBtnDisabled(VORNEBoxHandle* h);
// Register 5 bit 5; error: -2 with 0x2A00; -1 with 0x0D00 or 0x2A00.
int VORNEBox3826SwitchModeGet(VORNEBoxHandle* h);

// 9705 family, with the same conventions; codes: 0x0D00 for a NULL handle
// or bad argument, 0x2A00 when the chip (or its error state) does not
// answer, 0x2D00 for a missing slot.
// The select of registers 16 to 30, (reg - 16) << 10; 255 for another.
uint32_t VORNEBox9705GpioAddrGet(VORNEBoxHandle* h, int reg);
// 1 with the register read through the strobes (register 20's bits 0 and 1 swapped on some
// models); 0 with 0x0D00 or 0x2A00 (no such register, no answer).
int VORNEBox9705ReadGpio(VORNEBoxHandle* h, int reg, uint32_t* pValue);
// 1 when the word went out with its write strobe; 0 with 0x0D00 or 0x2A00.
int VORNEBox9705WriteGpio(VORNEBoxHandle* h, uint32_t value);
// Register 18 bit 5, read three times: 1 on, 0 off; error: 1; -1 with 0x0D00 or 0x2A00.
int VORNEBox9705IsPowerOn(VORNEBoxHandle* h, uint32_t* pIgnored);
// The good supplies' count as the 3xxx one (0 or -1 for a unit off or unknown); error: 255; -1
// with a code.
int VORNEBox9705RedundantPowerStatGet(VORNEBoxHandle* h, uint32_t* pFlags);
// Register 18's fan bits of a unit that is on, 0 when off (error: 0); -1 with a code (or the fan
// count when below 1).
int VORNEBox9705WhichFanErr(VORNEBoxHandle* h, uint32_t* pIgnored);
// Level 6, 5, 4 or 1 of register 20 when no fan failed, else 1 (failures too); error: 6.
int VORNEBox9705FanSpeedGet(VORNEBoxHandle* h);
// Sets the fan level (1 to 9) in register 20; 1, or 0 with a code (another level: 0x0D00);
// error: 1.
int VORNEBox9705FanControl(VORNEBoxHandle* h, int level);
// As VORNEBox3xxxPowerControl through register 20; 0 also with 0x2A00 or 0x2D00.
int VORNEBox9705PowerControl(VORNEBoxHandle* h, int on);
// Sets the RAID-ready LED (mode 0, 1, 2 or 5) in register 20, as VORNEBox9705FanControl.
int VORNEBox9705LedRaidReadyControl(VORNEBoxHandle* h, int mode);
// Sets disk index's LED (0 to 4; state 3 off, 4 on) in register 17, as VORNEBox9705FanControl
// (an error state that does not read: 0x2D00).
int VORNEBox9705LedDiskStatusControl(VORNEBoxHandle* h, int state, unsigned index);
// The same for every disk LED (an error state that does not read: no code).
int VORNEBox9705LedDiskStatusAllControl(VORNEBoxHandle* h, int state);
// Switches the disk lights (register 17 bit 6 set: off); 1, or 0 with a code; error: 0.
int VORNEBox9705LedDiskLight(VORNEBoxHandle* h, int on);
// The deep-sleep LED (register 17 bit 7), as VORNEBox9705LedDiskLight.
int VORNEBox9705DeepSleepLedCtl(VORNEBoxHandle* h, int on);
// Pulses register 17's buzzer mute bit; 1, or 0 with a code; error: 1.
int VORNEBox9705PsuBuzzerMute(VORNEBoxHandle* h);
// 1 when the button is or becomes disabled as asked (0 or 1; error: 1); 0 with a code.
int VORNEBox9705PowerBtnDisableSet(VORNEBoxHandle* h, int disable);
// Register 20 bit 5; error: 0; -1 with 0x0D00 or 0x2A00.
int VORNEBox9705IsPowerBtnDisabled(VORNEBoxHandle* h);
// Register 19 bit 0; error: -2; -1 with 0x0D00 or 0x2A00.
int VORNEBox9705SwitchModeGet(VORNEBoxHandle* h);

// ---- Unit handles ----------------------------------------------------------

// Unit handles: next is the first chip's handle (allocated here, filled by
// the caller with VORNEBoxHandleGet); the slots dispatch to the chain. Most
// answer as the first chip's slot, with the value noted when it has none;
// no code unless noted.
// 1 with the unit handle and an empty first chip; 0 for no chip of a known family, a path that
// does not fit or no memory.
int VORNEBoxUnitHandleGet(const char* szHostDir, VORNEBoxHandle* pHandle, int unit);
// Without a slot: reg.
uint32_t VORNEBoxUnitGpioAddrGet(VORNEBoxHandle* u, int reg);
// Without: 0.
int VORNEBoxUnitReadGpio(VORNEBoxHandle* u, int reg, uint32_t* pValue);
// Without: 0.
int VORNEBoxUnitWriteGpio(VORNEBoxHandle* u, uint32_t value);
// Without: -1.
int VORNEBoxUnitIsPowerOn(VORNEBoxHandle* u, uint32_t* pInput);
// Without: -1.
int VORNEBoxUnitWhichFanErr(VORNEBoxHandle* u, uint32_t* pInput);
// Without: 1.
int VORNEBoxUnitFanSpeedGet(VORNEBoxHandle* u);
// Without: "Unknown".
const char* VORNEBoxUnitUniqueGet(VORNEBoxHandle* u);
// Without: 0.
int VORNEBoxUnitPowerControl(VORNEBoxHandle* u, int on);
// Without: 0.
int VORNEBoxUnitLedRaidReadyControl(VORNEBoxHandle* u, int mode);
// Without: 0.
int VORNEBoxUnitFanControl(VORNEBoxHandle* u, int level);
// Without: -1.
int VORNEBoxUnitFanCountGet(VORNEBoxHandle* u);
// Without: 0; -1 without a chip or for a bad argument (logged).
int VORNEBoxUnitRedundantPowerStatGet(VORNEBoxHandle* u, uint32_t* pFlags);
// Without: -1 (NULL logged).
int VORNEBoxUnitPsuBuzzerMute(VORNEBoxHandle* u);
// Without: 0 (0x0D00 for NULL).
int VORNEBoxUnitPowerBtnDisableSet(VORNEBoxHandle* u, int disable);
// Without: 0 (0x0D00 for NULL).
int VORNEBoxUnitIsPowerBtnDisabled(VORNEBoxHandle* u);
// Without: -1 (0x0D00 for NULL).
int VORNEBoxUnitSwitchModeGet(VORNEBoxHandle* u);
// Without: 1; 0 with 0x0D00 for NULL.
int VORNEBoxUnitDeepSleepLedCtl(VORNEBoxHandle* u, int on);
// 1 when the first chip has the disable query, else 0; -1 without a chip (0x0D00 for NULL).
int VORNEBoxUnitIsSupportPowerBtnDisable(VORNEBoxHandle* u);
// Not to be called (each chip operation takes its own lock): logged, 1.
int VORNEBoxUnitWait(VORNEBoxHandle* u);
// The same.
int VORNEBoxUnitSignal(VORNEBoxHandle* u);
// The answer of the chip holding the unit's disk index, 0 when none does.
int VORNEBoxUnitLedDiskStatusControl(VORNEBoxHandle* u, int state, unsigned index);
// Every chip's; the last one's answer, 0 without any.
int VORNEBoxUnitLedDiskStatusAllControl(VORNEBoxHandle* u, int state);
// 1 when every chip with the slot switched; 0 at the first that did not (0x0D00 for NULL).
int VORNEBoxUnitLedDiskLight(VORNEBoxHandle* u, int on);
// The sum of the chips' disk counts; -1 for NULL or a chip that cannot tell (logged).
int VORNEBoxUnitDiskCountGet(VORNEBoxHandle* u);
// 1 with *pInError 1 when any chip is in error processing, else 0; 0 when a chip's state does not
// read; 1 for a bad argument.
int VORNEBoxUnitErrorProcessGet(VORNEBoxHandle* u, int* pInError);
// 1 with the chips' device lists joined by ','; 0 for a bad argument or buffer below 512, a chip
// that fails or a list that does not fit (logged).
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

// 1 with the raw record's ids, disk list and deep-sleep flag from its handle; 0 when one does not
// read (or no memory). No code of its own.
int VORNEBoxHostInfoGet(VORNEBoxHostInfo* pRaw);
// 1 when the record's chip is a unit's first (EMID "0"), else 0; no code.
int VORNEBoxHostIsPrimary(VORNEBoxHostInfo* pInfo);
// Adds a unit record (a first chip, numbered by pslSeq) or, for a further chip, a record in EMID
// order to *ppHead; 1, or 0 (failures logged). No code.
int VORNEBoxHostInfoMergeOne(VORNEBoxHostInfo** ppHead, VORNEBoxHostInfo* pRaw, VLIBSzList* pslSeq);
// Appends a further chip's handle and its disks to the unit; 1, or 0. No code.
int VORNEBoxHostInfoAttach(VORNEBoxHostInfo* pUnit, VORNEBoxHandle* pHandle);
// Index of the disk in its unit's list with the unit's name ("Tivra-1") in
// the buffer, or -1 (also for a name that does not fit); no code.
int VORNEBoxHostNameGet(const char* szDisk, char* szName, int cbName, VORNEBoxHostInfo* pList);
// 1 with "deepsleep_support" ("no" when absent) in szBuf, pInfo->deepSleep set; 0 for a bad
// argument. No code.
int VORNEBoxHostInfoDeepSleepSupportGet(VORNEBoxHostInfo* pInfo, char* szBuf, int cbBuf);
// The units' merged records (VORNEBoxHostInfoListFree) and their number; 0 with the raw records
// when none merge; -1 without a code for NULL or no scsi_host folder.
int VORNScsiHostEnum(VORNEBoxHostInfo** ppList);
// 1 with a raw record of a "hostN" entry that carries a chip, else 0; no code.
int VORNScsiHostInfoFill(const char* szEntry, VORNEBoxHostInfo* pRaw);
// One record per unit from the raw list (which stays the caller's), numbered by /tmp/eunitseq;
// NULL when none (failures logged). No code.
VORNEBoxHostInfo* VORNEBoxHostInfoMerge(VORNEBoxHostInfo* pRaw);
// Frees the records, their lists and handle chains (NULL is fine); no code.
void VORNEBoxHostInfoListFree(VORNEBoxHostInfo* pList);
// 1 when the BIOS device says the platform drives units (a yes kept per machine root), else 0.
int VORNEBoxIsSupported(void);
// VORNEBoxHostNameGet of the disk among the units, -1 where units are not supported; no code.
int VORNEBoxDiskLookup(const char* szDevPath, char* szName, int cbName);
// The same, whether or not the platform supports units.
int VORNEBoxDiskLookupAnyUnit(const char* szDevPath, char* szName, int cbName);
