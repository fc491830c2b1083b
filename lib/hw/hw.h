// Storage hardware interface.
#pragma once

#include <cstdint>
#include <cstdio>

#include "hw/ebox/ebox.h"
#include "platform/bios.h"
#include "vlibc/szlist.h"

// ---- The system device path ------------------------------------------------

// The block device of the system partition ("/dev/md0", "/dev/sda1" or
// "/dev/sda5"); 0, or -1 (logged) when the buffer is missing or too small,
// a small one emptied with 0x0100.
int VORNDiskSysDevicePathGet(char* szDevPath, int length);

// ---- The power-on schedule and external hardware control -------------------

// The power-on schedule: entry count, enabled flag (0 or 1), up to 100
// entries {minute, hour, weekday mask}.
typedef vxm::bios::ScheduleRecord VORNAutoPowerOnInfo;
typedef vxm::bios::ScheduleEntry VORNAutoPowerOnEntry;

// Sends a schedule given in local time to the BIOS device in UTC, then
// tells the power controller whether scheduled power-on is on (its answer
// unchecked); 0, or -1: with 0x0D00 for NULL, without a code when the
// device does not open or refuses.
int VORNExternalAutoPowerOnHWSet(const VORNAutoPowerOnInfo* schedule);
// Sends a control code to the power controller: on its serial line where
// the platform has one (value and data ignored; an unknown code sends one
// NUL byte), else to the BIOS device, data, when given, giving its first
// value bytes (at most 127), NULs included. 0 on success, -1 for an unknown
// type (logged), a value other than 0 without data (checked first), a
// failed send, or the BIOS request's own result; a negative value with
// data sends nothing and gives 0. No code.
int VORNExternalHWExternalControl(int code, int value, const char* data, int type);

// ---- The disk location: where a disk sits ----------------------------------

typedef struct _tag_VORNDiskLocation {
  int32_t index;      // 1-based number within its container or unit
  int32_t container;  // VORN_CONTAINER_*
  int32_t unit;       // expansion-unit port letter number, else 0
  int32_t partition;  // 0 for a whole disk, -1 when the suffix holds no number
  int32_t slot;       // PCI slot of the adapter card of an M.2 SATA device, else -1
} VORNDiskLocation;

// Port types.
enum {
  VORN_PORT_UNKNOWN = 0,
  VORN_PORT_INTERNAL = 1,
  VORN_PORT_ESATA = 2,
  VORN_PORT_EUNIT = 3,
  VORN_PORT_USB = 4,
  VORN_PORT_BOOT = 5,
  VORN_PORT_ISD = 6,
  VORN_PORT_M2 = 7,
  VORN_PORT_OTHER = 8,
  VORN_PORT_SDMMC = 9,
  VORN_PORT_BLOCKED = 10,
  VORN_PORT_SYSD = 11,
};

// Container bits.
enum {
  VORN_CONTAINER_INTERNAL = 0x01,
  VORN_CONTAINER_EUNIT = 0x02,
  VORN_CONTAINER_USB = 0x04,
  VORN_CONTAINER_ESATA = 0x08,
  VORN_CONTAINER_M2 = 0x20,
  VORN_CONTAINER_SYSD = 0x80,
};

// 0 with the disk's location; -1 with 0x0D00, or logged without a code for an unknown device or
// an index that cannot be told.
int VORNDiskPathParse(const char* szDiskPath, VORNDiskLocation* pLocation);
// The name's partition number (0 whole disk, -1 no number in the suffix), its disk part in
// szNamePart; -1 also with 0x0D00, or for an empty name without a code.
int VORNDiskPartitionNumGet(const char* szName, char* szNamePart, int cbNamePart);
// The path without its partition suffix in szDiskPath; 0, or -1 logged without a code (bad
// argument, buffer shorter than the path).
int VORNDiskPartitionNumRemove(const char* szPartPath, char* szDiskPath, int cbDiskPath);
// The device name, without "/dev/" and partition, in szDevName; 0, or -1 logged with no code of
// its own.
int VORNDevNameGet(const char* szPath, char* szDevName, int cbDevName);
// The partition number (sd and isd: digits, others after 'p'; 0 none), the device name in
// szDevName; -1 with 0x0D00 (logged), or logged without a code for an empty name.
int VORNDevPartition(const char* szDevPartName, char* szDevName, int cbDevName);
// The text after "/dev/", else the path itself; NULL for NULL. No code.
const char* VORNDiskNameFromPath(const char* szPath);
// 1 for a sysd path, 2 for another, 0 for NULL; no code.
int VORNDiskSysdCheck(const char* szPath);
// Letter index of an sd name (sda 0, sdaa 26), or -1; no code.
int VORNDiskIndexFromName(const char* szName);

// VORN_PORT_* of a path: BLOCKED (card refuses SATA), SDMMC, M2, SYSD, BOOT, else by the bay
// masks; UNKNOWN (logged) when it cannot be told. No code of its own.
int VORNExternalDiskPortCheck(const char* szDiskPath);
// VORN_PORT_* of an sd or isd name by the platform's bay masks (read once); UNKNOWN for another
// name or without "usbportcfg" (logged). No code of its own.
int VORNExternalDiskPortTypeGet(const char* szDiskName);
// "sdXy " for each disk the units list (openTest: only those that open) in szBuf; 0 when any,
// -1 when none, or with 0x0D00 (NULL) or 0xBE00 (buffer too small).
int VORNExternalDiskPortEnumEunit(int openTest, char* szBuf, int cbBuf);
// 0 with the port type's container bit (pContainer may be NULL); -1 for another type (logged at
// debug). No code.
int VORNDiskPortToContainer(int portType, int* pContainer);
// VORNDiskPortToContainer of the path's port; -1 also for a bad argument (logged).
int VORNDiskContainerGet(const char* szDiskPath, int* pContainer);
// 1 unless an M.2 SATA device sits on an unknown card or one without SATA (0); -1 for NULL or when
// the card configuration fails (logged). No code of its own.
int VORNDiskCheckValid(const char* szDiskPath);
// 0 with the ATA port number and PCI slot of an M.2 SATA device on an adapter card; -1 logged
// (on-board ones too), no code of its own.
int VORNDiskIndexAndSlotGet(const char* szDiskPath, int* pIndex, int* pSlot);

// ---- Adapter cards and M.2 slots -------------------------------------------

enum {
  VORN_M2_CARD_TARVIX = 0,
  VORN_M2_CARD_QUELLON = 1,
  VORN_M2_CARD_BRANTEL = 2,
  VORN_M2_CARD_OSMIRA = 3,
  VORN_M2_CARD_ON_BOARD = 4,
  VORN_M2_CARD_NONE = 5,
};

// A card model: the PCI identifiers of its folder and how many folders
// its devices sit below it (0: that kind of device is not on this card).
typedef struct _tag_VORNM2Card {
  int model;
  const char* vendor;
  const char* device;
  const char* subsystemVendor;  // NULL: told apart by configuration bits
  const char* subsystemDevice;
  long configOffset;
  uint32_t configMask;
  int configShift;
  uint32_t configValue;
  int levelsSata;
  int levelsNvme;
  int levelsEth;
} VORNM2Card;

// The card model holding an M.2 device or network port, VORN_M2_CARD_ON_BOARD on none,
// VORN_M2_CARD_NONE for another device or NULL (logged). No code.
int VORNM2AdapterCardSlotGet(const char* szDevPath);
// The card model whose identifiers the PCI folder has, else ON_BOARD; NONE for NULL. No code.
int VORNM2AdapterCardGetByDir(const char* szPciDir);
// The model's name ("ON-BOARD" for 4); NULL logged for another. No code.
const char* VORNM2AdapterCardModelName(int model);
// 1 when the machine's card list (made once from the configuration) gives the model's attribute
// "yes", 0 for another value; -1 logged, no code of its own.
int VORNAdapterCardConfGet(const char* szCardModel, const char* szAttr);
// The hardware version up to "-j" in szBuf; 0, or -1 without a code.
int VORNHwVersionGet(char* szBuf, int cbBuf);
// 1 when the PCI folder has the card's identifiers (or configuration bits), else 0 (a bad
// argument or unreadable config logged). No code.
int VORNM2CardMatch(const char* szPciDir, const VORNM2Card* pCard);
// 1 when the file's first word begins with szExpected, else 0 (NULL logged). No code.
int VORNSysfsValueMatch(const char* szFile, const char* szExpected);

// ---- The disk record -------------------------------------------------------

typedef struct _tag_VORNDiskInfo {
  int32_t index;
  int32_t container;
  int32_t unit;
  int32_t partition;
  int32_t slot;
  char name[16];
  char path[128];
  char model[128];
  uint64_t size;  // bytes
  int32_t temperature;
  int32_t erasing;
  int32_t logicalBlockSize;  // 0 while erasing
} VORNDiskInfo;

// Protocols of VORNDiskScsiProtocolGet.
enum { VORN_PROTOCOL_UNKNOWN = 0, VORN_PROTOCOL_SATA = 1, VORN_PROTOCOL_SCSI = 2 };

// Kinds of VORNDiskGetAttrStrFromCache.
enum {
  VORN_CACHE_MODEL = 0,
  VORN_CACHE_SERIAL = 1,
  VORN_CACHE_IS_BUNDLE_SSD = 2,
  VORN_CACHE_TYPE = 3,
};

// 1 with a new record of the disk (free it with VORNDiskInfoFree), its temperature read but on a
// virtual platform; -1 as DiskInfoRead.
int VORNDiskInfoGet(const char* szDiskPath, VORNDiskInfo** ppInfo);
// 1 with a new record: location, name, model, size, block size (0 while erasing), no
// temperature; -1 logged, no code of its own.
int DiskInfoRead(const char* szDiskPath, VORNDiskInfo** ppInfo);
// Frees the record (NULL is fine); NULL, no code.
VORNDiskInfo* VORNDiskInfoFree(VORNDiskInfo* pInfo);
// 0 with the kernel's model of the disk, trimmed; -1 logged without a code.
int VORNLnxDiskModelGet(const char* szDiskPath, char* szModel, int cbModel);
// 0 with the kernel's vendor (for "ATA" the maker the model names); -1 with 0x0D00, 0x0700 (no
// file) or 0x0A00.
int VORNLnxDiskVendorGet(const char* szDiskPath, char* szVendor, int cbVendor);
// 0 with the storage tool's cached vendor, else the kernel's; -1 (logged at debug) with their
// codes.
int VORNDiskVendorGet(const char* szDiskPath, char* szVendor, int cbVendor);
// 1 when the disk does not rotate, 0 when it does; -1 with 0x0D00, or logged without a code.
int VORNDiskIsSSD(const char* szDevPath);
// VORN_PROTOCOL_SCSI on a virtual platform, else UNKNOWN (with 0x0D00 for NULL).
int VORNDiskScsiProtocolGet(const char* szDiskPath);
// 1 unless the protocol is SCSI or, unknown, the platform supports SAS; 0 with 0x0D00 for NULL.
int VORNDiskIsSataDisk(const char* szDiskPath);
// 0 with the storage tool's cached attribute as a number; -1 with 0x0D00, 0x0700 (not cached),
// 0x0900 or 0x0A00.
int VORNDiskCacheFileRead(const char* szDevPath, const char* szAttr, int* pValue);
// The same, 64 bits wide.
int VORNDiskCacheFileReadInt64(const char* szDevPath, const char* szAttr, long long* pValue);
// 0 with up to 255 bytes of the cached attribute, cut to cbBuf; -1 as VORNDiskCacheFileRead.
int VORNDiskCacheFileGet(const char* szDevPath, const char* szAttr, char* szBuf, int cbBuf);
// 0 with the cached attribute of that kind, 1 (buffer empty) when not cached; -1 logged without
// a code.
int VORNDiskGetAttrStrFromCache(const char* szDevPath, int kind, char* szBuf, int cbBuf);
// 1 when the pattern matches (whole: all of szText), 0 when not, for NULL, a pattern that does
// not compile or an extended one that could grow without bound. No code.
int VORNDiskRegexMatch(const char* szText, const char* szPattern, int cflags, int eflags,
                       int whole);
// 1 when the disk's vendor matches the extended pattern ("" matches all), else 0 (failures
// logged). No code.
int VORNDiskVendorMatch(const char* szDiskPath, const char* szPattern);

// ---- Disk status extras and the SMART info list ----------------------------

// SMART test status codes.
enum {
  VORN_SMART_TEST_COMPLETED = 1,
  VORN_SMART_TEST_ABORTED = 2,
  VORN_SMART_TEST_INTERRUPTED = 3,
  VORN_SMART_TEST_DAMAGE = 4,
  VORN_SMART_TEST_NONE = 6,
};

typedef struct _tag_VORNDiskSmartInfo {
  char* text0;
  char* text1;
  char* text2;
  char* text3;
  char* text4;
  char* text5;
  int32_t value;
  struct _tag_VORNDiskSmartInfo* next;
} VORNDiskSmartInfo;

// 1 when the disk's vendor matches "Vornimax", else 0; -1 logged for NULL. No code.
int VORNDiskIsVornimax(const char* szDevPath);
// For a unit's disk its unit's name (failing: "Enclosure-<n>", logged), else with modelName
// "upnpmodelname"; 0, or -1 logged without a code (no parse, no model name).
int VORNDiskLocateHostGet(const char* szDiskPath, char* szBuf, int cbBuf, int modelName);
// The same, the disk looked up in every unit.
int VORNDiskLocateHostGetAnyUnit(const char* szDiskPath, char* szBuf, int cbBuf, int modelName);
// 1 when the cached "mask_serial" is 1, else 0 (NULL too); missing on a rotating Vornimax disk it
// is asked of the storage tool under a lock (failures logged). No code of its own.
int VORNDiskIsMaskSerial(const char* szDevPath);
// 1 when the erasing-pid file names a live process for the disk, else 0 (0x0D00 for NULL).
int VORNDiskIsSecureErasing(const char* szDevPath);
// 1 with the key's value from the serial's section of the status-debug file, 0 absent or off; -1
// with 0x0D00, 0x2A00 (no serial), 0x0200 or the reader's code.
int VORNDiskStatusDebugGet(const char* szDevPath, const char* szKey, char* szValue /* 128 */);
// The typed queries: 1 with the key's value, 0 or -1 as VORNDiskStatusDebugGet (0x0D00, 0x0200).
// "smart_info" as a new list (VORNDiskSmartInfoListFree).
int VORNDiskStatusDebugSmartInfoGet(const char* szDevPath, VORNDiskSmartInfo** ppList);
// "smart_test" as a VORN_SMART_TEST_* code (an unknown word: code 0 and answer 0).
int VORNDiskStatusDebugSmartTestGet(const char* szDevPath, int* pCode);
// "adv_code", cut to cbBuf.
int VORNDiskStatusDebugAdvCodeGet(const char* szDevPath, char* szBuf, int cbBuf);
// "unc" as a number (none: 0).
int VORNDiskStatusDebugUncGet(const char* szDevPath, int* pValue);
// "life" as a number (none: 0).
int VORNDiskStatusDebugLifeGet(const char* szDevPath, int* pValue);
// "temp" as a number (none: 0).
int VORNDiskStatusDebugTempGet(const char* szDevPath, int* pValue);
// 1 when the disk's SATA host driver is mv14xx, else 0; -1 logged for NULL or no host. No code.
int VORNDiskIsMv1475Driver(const char* szDiskPath);
// The same for mvSata.
int VORNDiskIsMvSocDriver(const char* szDiskPath);
// A read-write, close-on-exec descriptor on the BIOS device, or -1 with errno; no code.
int VORNBiosOpen(void);
// Frees the list and its texts (NULL is fine); no code.
void VORNDiskSmartInfoListFree(VORNDiskSmartInfo* pList);

// ---- Device-mapper disks ---------------------------------------------------

// 1 when the device's major is the device mapper's, else 0 (failures logged, 0x0D00 for NULL).
int VORNDiskIsDm(const char* szDevice);
// A new list (the caller's) of a device-mapper device's one or two members, waited for up to 22 s,
// or of another device's own name; 0, or -1: 0x0D00 (logged), 0x0200, or logged without a code.
int VORNDiskDmSlaveListGet(const char* szDevice, VLIBSzList** ppslDiskList);
// The first member of the device on a multipath platform, else its own name; 0, or -1 with 0x0D00
// (logged), 0x0100 or as the list fails.
int VORNDiskDmFirstDiskGet(const char* szDevice, char* szDiskName, int cbDiskName);
// The member list on a multipath platform, else a list of the device's own name; as
// VORNDiskDmSlaveListGet.
int VORNDiskPhysicalListGet(const char* szDevice, VLIBSzList** ppslDiskList);

// ---- SMART command interfaces ----------------------------------------------

// Command numbers of the command interfaces.
enum {
  VORN_SMART_ENABLE = 0,
  VORN_SMART_READ_VALUES = 1,
  VORN_SMART_READ_THRESHOLDS = 2,
  VORN_SMART_READ_SELFTEST_LOG = 3,
  VORN_SMART_CHECK_POWER_MODE = 4,
  VORN_SMART_IDLE = 5,
  VORN_SMART_STANDBY_NOW = 6,
  VORN_SMART_IDENTIFY = 7,
  VORN_SMART_PIDENTIFY = 8,
  VORN_SMART_CHECK_PASSTHROUGH = 9,
  VORN_SMART_SCSI_INQUIRY = 10,
  VORN_SMART_SCSI_SERIAL_PAGE = 11,
  VORN_SMART_SCSI_LOG_READ_ERRORS = 12,
  VORN_SMART_SCSI_LOG_WRITE_ERRORS = 13,
  VORN_SMART_SCSI_LOG_VERIFY_ERRORS = 14,
  VORN_SMART_SCSI_LOG_TEMPERATURE = 15,
  VORN_SMART_SCSI_LOG_BACKGROUND_SCAN = 16,
  VORN_SMART_SCSI_LOG_SELFTEST = 17,
  VORN_SMART_SCSI_MODE_SELECT = 18,
  VORN_SMART_SCSI_MODE_SENSE_IEC = 19,
  VORN_SMART_SCSI_MODE_SENSE_IEC_CHANGEABLE = 20,
  VORN_SMART_SCSI_MODE_SENSE_CONTROL = 21,
  VORN_SMART_SCSI_REQUEST_SENSE = 22,
  VORN_SMART_SCSI_START_STOP = 23,
  VORN_SMART_SCSI_SYNC_CACHE = 24,
  VORN_SMART_SCSI_TEST_UNIT_READY = 25,
  VORN_SMART_READ_LOG_DIRECTORY = 26,
};

// (open device, command number, buffer) -> 0 or -1.
typedef int (*VORNSmartCommandInterface)(int fd, int command, char* data);

// A numbered command through HDIO_DRIVE_CMD (reads: 512 bytes to data; power mode: its byte); 0,
// or -1: 0x6C00 when the drive refuses, no code for an unknown command or missing data.
int ata_command_interface(int fd, int command, char* data);
// The same through SAT pass-through; 0, or -1 (refusals logged) without a code.
int sat_command_interface(int fd, int command, char* data);
// The same through the Marvell pass-through (IDLE: its count in data[0]); 0, or -1 (ioctl failure
// logged) without a code.
int marvell_command_interface(int fd, int command, char* data);
// A numbered SCSI command through SG_IO into or out of data (TEST_UNIT_READY: 0 whatever the
// status, which goes to data[0]; START_STOP: NULL data stops the disk); 0, or -1 (logged but for
// missing data) without a code.
int sas_command_interface(int fd, int command, char* data);

// SAT for USB disks or the SATA protocol, SAS for SCSI, Marvell on the SoC driver, SAT on mv14xx,
// else ATA (also when the container cannot be told, logged). No code of its own.
VORNSmartCommandInterface VORNSmartCommandInterfaceGet(const char* szDiskPath);
// 0 with firmware (as read) and serial (trimmed, blanks as '_'), cut to buffers of at least 8 and
// 20 bytes; a masked rotating (VORNDiskIsSSD 0) Vornimax disk's fourth serial '0' shows as '1'
// unless keepSerial. -1 logged, no code of its own.
int DoSmartFirmAndSerialRead(const char* szDevPath, char* szFirm, int cbFirm, char* szSerial,
                             int cbSerial, int keepSerial);
// The serial as DoSmartFirmAndSerialRead shows it, masking applied.
int SmartSerialRead(const char* szDevPath, char* szSerial, int cbSerial);
// DoSmartFirmAndSerialRead with the serial kept as read.
int SmartFirmAndSerialRead(const char* szDevPath, char* szFirm, int cbFirm, char* szSerial,
                           int cbSerial);
// The 512 bytes of SMART values through the disk's interface on fd; 0, or -1 (always for SAS).
int VORNSmartValuesRead(const char* szDiskPath, int fd, char* pValues /* 512 */);
// 0 with the SMART values (two tries) and, when asked, the thresholds with a sound checksum; -1
// logged, no code of its own.
int SmartDataRead(const char* szDevPath, char* pValues, char* pThresholds);
// The attribute's raw value (190 and 194: the current reading), also as text in szBuf of 21
// bytes; -1 logged for NULL. No code.
long long VORNSmartAttribRawValueParse(char* szBuf, const unsigned char* pAttr);
// The byte sum of a 512-byte block, 0 for a sound one; no code.
unsigned char VORNSmartChecksum(const unsigned char* pBlock);
// Raw value of attribute 194 in SMART data, or -1 when absent; no code.
int VORNSmartTemperature194Get(const char* pSmartData);
// Attribute 190's, the same way.
int VORNSmartTemperature190Get(const char* pSmartData);

// ---- Disk port enumeration -------------------------------------------------

// Pushes the names of the patterns' matches whose port is one of pTypes (none: any but BLOCKED);
// 0, or -1 logged for a bad argument or glob failure, or with the push's 0x0200.
int VORNDiskPathGlobAndPortCheck(const VLIBSzList* pPatterns, const int* pTypes, int typeCount,
                                 VLIBSzList** ppNames);
// Pushes the kernel names of the port type's disks and sorts the list; 0, or -1 logged (bad
// argument, a type without disks). No code of its own.
int VORNExternalDiskPortEnum(int portType, VLIBSzList** ppNames);
// Pushes the internal disks but M.2 SATA devices; 0, or -1 logged, no code of its own.
int VORNExternalDiskPortEnumInternal(VLIBSzList** ppNames);
// Pushes the M.2 SATA devices (none where the platform blocks them) and sorts the list; 0, or -1.
int VORNExternalDiskPortEnumM2Sata(VLIBSzList** ppNames);
// Appends the disks a system may go on (isolated, unit or internal ones by platform) that the list
// lacks, by unit, then index; 0, or -1 logged. No code of its own.
int VORNExternalDiskPortEnumSystemDisks(VLIBSzList** ppNames);
// Pushes nothing; 0, or -1 logged for a missing list or no memory.
int VORNExternalDiskPortEnumEmpty(VLIBSzList** ppNames);

// ---- Disk temperature and SCT support --------------------------------------

// The storage tool's cached temperature of the disk name, or -1 (NULL logged). No code.
int VORNDiskTemperatureCacheGet(const char* szName);
// The SCT temperature through sg_raw where the cache says SCT works, else -1 (above 100 too): with
// 0x0D00, 0x0900 (no start) or the support query's code.
int VORNDiskSctTemperatureGet(const char* szDevPath);
// The cached "sct_cmd_support" value; 0 with 0x0D00, 0x0900 or 0x0A00.
int VORNDiskSctCmdSupport(const char* szDevPath);
// 1 when the platform allows SCT, the SATA disk's rules do not block it and its identify data has
// the SCT bit; else 0 (0x0D00 for NULL, 0x0900 when sg_sat_identify does not start).
int VORNDiskSctCmdSupportCheck(const char* szDevPath);
// 1 when the disk's action rules hold SCT off, else 0 (0x0D00 for NULL; a failed read logged).
int VORNDiskSctCmdIsBlocked(const char* szDevPath);
// 1 when a physical disk under the device reads "running"; else 0, also at the first state that
// does not read (failures logged). No code of its own.
int VORNDiskIsRunning(const char* szDevPath);
// Degrees from the debug override, SCT, the SCSI log page or SMART 194/190 (above 200: 0); -1 for
// a sleeping, erasing or unreadable disk (logged). No code of its own.
int VORNDiskTemperatureGet(const char* szDevPath);

// ---- Disk action lists -----------------------------------------------------

// Action codes: the keyword's position in the table; its bit in a mask is
// 1 << code.
enum {
  VORN_DISK_ACTION_APM_255 = 0,
  VORN_DISK_ACTION_SCT_OFF = 14,
  VORN_DISK_ACTION_DUMMY = 20,
  VORN_DISK_ACTION_START_STOP = 21,
  VORN_DISK_ACTION_NONE = 22,
};

typedef struct _tag_VORNDiskActionEntry {
  char model[32];
  char firmware[32];
  char serial[32];
  char actionName[32];
  char eunit[32];
  int32_t internal;
  char version[32];
  char vendor[32];
  char adaptercard[32];
  int32_t action;
  char extraInfo[32];
} VORNDiskActionEntry;

typedef struct _tag_VORNDiskActionEnum {
  int32_t count;
  VORNDiskActionEntry* entries;
} VORNDiskActionEnum;

typedef struct _tag_DISK_ACTION_LIST {
  int32_t action;
  struct _tag_DISK_ACTION_LIST* next;
  char extraInfo[32];
} DISK_ACTION_LIST;

// The actions of the rules that match the disk (model, build, vendor, card, firmware, place) in
// *ppList (must start empty) and their bits in *pMask; 0, or -1: with 0x2B00 when the rules do
// not read, else logged without a code.
int VORNDiskConfigDiskActionGet(const char* szDiskPath, unsigned int* pMask,
                                DISK_ACTION_LIST** ppList);
// Frees the list and empties *ppList (NULL logged); no code.
void VORNDiskActionListFree(DISK_ACTION_LIST** ppList);
// Appends the rules of the file's szXPath nodes to the set; 0 (optional: also for no file or no
// nodes), or -1 logged with the set freed. No code.
int VORNDiskParseEnum(const char* szPath, VORNDiskActionEnum* pSet, const char* szXPath,
                      int optional);
// Frees the set's rules; 0, or -1 for NULL (logged). No code.
int VORNDiskParseEnumFree(VORNDiskActionEnum* pSet);
// 0 with an action keyword's code and name (ignoring case); -1 for another (code NONE, logged at
// debug) or a bad argument. No code.
int VORNDiskParseAction(const char* szKeyword, int* pCode, char* szName, int cbName);
// 1 when build lies in one of the "low-high" ranges (the last may be "low-$"), else 0; no code.
int VORNDiskVersionRangeMatch(int build, const char* szVersion);
// 1 when the disk's card model matches the extended pattern ("" matches all), else 0 (NULL
// logged). No code.
int VORNDiskAdapterCardMatch(const char* szDiskPath, const char* szPattern);

// ---- Disk enumeration and its cache ----------------------------------------

#define SZF_ENUM_DETAIL_LIST "/tmp/enumlist_det"

typedef struct _tag_VORNDiskInfoList {
  VORNDiskInfo* pInfo;  // owned
  struct _tag_VORNDiskInfoList* next;
} VORNDiskInfoList;

typedef struct _tag_VORNDiskEnumFilter {
  int32_t* pContainerMask;  // VORN_CONTAINER_* bits; NULL: every kind
} VORNDiskEnumFilter;

// A sleeping disk named by its device path.
typedef struct _tag_VORNDiskNameNode {
  struct _tag_VORNDiskNameNode* next;
  char path[128];
} VORNDiskNameNode;

typedef struct _tag_VORNDiskHibernationFilter {
  int32_t skipAll;  // 1: read no temperature at all
  VORNDiskNameNode* unitDisks;
  VORNDiskNameNode* usbDisks;
} VORNDiskHibernationFilter;

// The records of the kinds the mask asks for (NULL: all), from the hardware daemon's snapshot
// while it runs and holds some, else read directly; their number, or -1 logged. No code of its own.
int VORNDiskInfoEnum(const VORNDiskEnumFilter* pFilter, VORNDiskInfoList** ppList);
// The records of the kinds asked for, read directly in port order; their number, or -1 (nothing
// handed out) when a kind fails. No code of its own.
int DiskInfoEnum(const VORNDiskEnumFilter* pFilter, VORNDiskInfoList** ppList);
// Reads every kind (temperatures as the filter allows) and replaces the snapshot through a synced
// temporary 0644 file; 0, or -1 logged with the old one kept.
int VORNDiskInfoEnumSave(const VORNDiskHibernationFilter* pFilter);
// Appends the records of the port type's disks (one that does not read logged and skipped); their
// number, 0 for units the platform lacks; -1 when enumerating fails or no internal disk is there
// where one must be. No code of its own.
int DiskInfoEnumByPortType(VORNDiskInfoList** ppHead, int portType,
                           const VORNDiskHibernationFilter* pFilter);
// Writes the record in the snapshot's 312-byte form; 0 or -1, no code.
int DiskInfoCacheRecordWrite(FILE* pStream, const VORNDiskInfo* pInfo);
// Appends a node that owns pInfo (no memory: logged, pInfo not taken); no code.
void VORNDiskListPush(VORNDiskInfoList** ppHead, VORNDiskInfo* pInfo);
// Frees the nodes and their records; NULL, no code.
VORNDiskInfoList* VORNDriveBundleDiskEnumFree(VORNDiskInfoList* pList);
// Frees the nodes pDrop picks; the number kept (0 for a bad argument or an empty list). No code.
int VORNDiskInfoListFilter(VORNDiskInfoList** ppHead, int (*pDrop)(const VORNDiskInfoList*));
// 1 for a node of a sysd disk (or without a record), else 0: a drop test for the filter.
int VORNDiskInfoNodeIsSysd(const VORNDiskInfoList* pNode);

// ---- Disk compatibility database -------------------------------------------

// Levels of VORNDiskCompatibilityGet.
enum {
  VORN_DISK_COMPAT_NO_ANSWER = 0,
  VORN_DISK_COMPAT_SUPPORT = 1,
  VORN_DISK_COMPAT_UNVERIFIED = 2,
  VORN_DISK_COMPAT_NOT_SUPPORT = 3,
  VORN_DISK_COMPAT_CHECK_OFF = 4,
  VORN_DISK_COMPAT_NOT_SUPPORT_OWN = 5,
};

struct json_object;

// The level of a disk for a build; force 1 checks even where the platform
// has compatibility checks off (else CHECK_OFF). NO_ANSWER (logged) when
// the disk, its database or its time line cannot be read; NOT_SUPPORT_OWN
// for the maker's own disk. No code of its own.
int VORNDiskCompatibilityGet(const char* szDiskName, int build, int nano, int force);
// VORNDiskCompatibilityGet for the installed build; NO_ANSWER (logged) when it does not read.
int VORNDiskCompatibilityGetCurrent(const char* szDiskName, int force);
// The path of the database for where the disk sits (card, unit or the machine's host); 0, or -1
// (logged but for a bad argument or a cut path). No code of its own.
int VORNDiskCompatibilityDbPathGet(const char* szDiskName, char* szPath, int cbPath);
// 0 with the level of the time line's interval for the version (NO_ANSWER when it names none); -1
// for a bad argument, no arrays or lengths that do not match (logged). No code.
int VORNDiskCompatibilityTimelineGet(struct json_object* pTimeline, const char* szVersion,
                                     int* pLevel);
// 0 with the installed "base" and "nano" (a value that is no number: 0, logged); -1 logged.
int VORNDiskCompatibilityVersionGet(int* pBuild, int* pNano);
// 0 with the key's value as text, cut to cbBuf (0: nothing copied); -1 when absent or bad. No code.
int VORNJsonStringGet(struct json_object* pObj, const char* szKey, char* szBuf, int cbBuf);
// 0 with the key's array (still the object's); -1 otherwise. No code.
int VORNJsonArrayGet(struct json_object* pObj, const char* szKey, struct json_object** ppArray);

// ---- Drive bundles and the drive attribute database ------------------------

// Kinds of the attribute descriptions.
enum {
  VORN_BUNDLE_ATTR_POWER_ON_HOUR = 0,
  VORN_BUNDLE_ATTR_AVG_ERASE_COUNT = 1,
  VORN_BUNDLE_ATTR_LATER_BAD_BLOCK_COUNT = 2,
};

typedef struct _tag_VORNDriveBundleSmartAttr {
  int32_t kind;
  int32_t id;
  int32_t shift;
  uint64_t mask;
  struct _tag_VORNDriveBundleSmartAttr* pNext;
} VORNDriveBundleSmartAttr;

typedef struct _tag_VORNDriveBundleModelConf {
  int32_t bundleReserve1;
  int32_t badBlockCntThr;
  VORNDriveBundleSmartAttr* pAttrs;
} VORNDriveBundleModelConf;

// Kinds of VORNDriveBundleDiskEnum.
enum { VORN_BUNDLE_SSD = 1, VORN_BUNDLE_DRIVE = 3 };

// The bundle SSDs (kind 1) or drives (3) among the internal, unit, M.2 and system disks, sysd ones
// left out; their number (0: none, nothing handed out), or -1 logged. No code of its own.
int VORNDriveBundleDiskEnum(VORNDiskInfoList** ppList, int kind);
// VORNDriveBundleDiskEnum of the bundle SSDs.
int VORNDriveBundleDiskEnumType1(VORNDiskInfoList** ppList);
// VORNDriveBundleDiskEnum of the bundle drives.
int VORNDriveBundleDiskEnumType3(VORNDiskInfoList** ppList);
// The cached "is_bundle_ssd" as 1 or 0, else VORNSsdBundleIsBundleSsd; -1 logged. No code.
int VORNDiskIsBundleSsd(const char* szDevPath);
// 1 for a supported SSD whose model the attribute database bundles, else 0; -1 logged, no code
// of its own.
int VORNSsdBundleIsBundleSsd(const char* szDevPath);
// 0 with a new configuration of a bundled model, 1 when the model is not bundled, 2 when the
// database lacks it; -1 logged (*ppConf must start NULL). No code of its own.
int VORNDriveBundleModelConfGet(const char* szDevPath, VORNDriveBundleModelConf** ppConf);
// Frees *ppConf and clears it (NULL logged); no code.
void VORNDriveBundleModelConfFree(VORNDriveBundleModelConf** ppConf);
// A new reference to the model's database entry; NULL with 0x0D00, 0x2000 (not listed), 0x0700 or
// 0x0900 (no database), or logged without a code when the model does not read.
struct json_object* VORNDriveAttributeDbModelGet(const char* szDevPath);
