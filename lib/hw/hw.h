// Storage hardware interface.
#pragma once

#include <cstdint>
#include <cstdio>

#include "hw/ebox/ebox.h"
#include "platform/bios.h"
#include "vlibc/szlist.h"

// ---- The system device path ------------------------------------------------

// The block device of the system partition ("/dev/md0", "/dev/sda1" or
// "/dev/sda5"); 0, or -1 when the buffer is missing or too small.
int VORNDiskSysDevicePathGet(char* szDevPath, int length);

// ---- The power-on schedule and external hardware control -------------------

// The power-on schedule: entry count, enabled flag (0 or 1), up to 100
// entries {minute, hour, weekday mask}.
typedef vxm::bios::ScheduleRecord VORNAutoPowerOnInfo;
typedef vxm::bios::ScheduleEntry VORNAutoPowerOnEntry;

// Sends a schedule given in local time to the BIOS device in UTC, then
// tells the power controller whether scheduled power-on is on; 0 or -1.
int VORNExternalAutoPowerOnHWSet(const VORNAutoPowerOnInfo* schedule);
// Sends a control code to the power controller: on its serial line where
// the platform has one, else to the BIOS device. data, when given, is read
// up to its first NUL byte and at most value bytes. 0 on success, -1, or
// the BIOS request's own result.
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

int VORNDiskPathParse(const char* szDiskPath, VORNDiskLocation* pLocation);
int VORNDiskPartitionNumGet(const char* szName, char* szNamePart, int cbNamePart);
int VORNDiskPartitionNumRemove(const char* szPartPath, char* szDiskPath, int cbDiskPath);
int VORNDevNameGet(const char* szPath, char* szDevName, int cbDevName);
int VORNDevPartition(const char* szDevPartName, char* szDevName, int cbDevName);
const char* VORNDiskNameFromPath(const char* szPath);
int VORNDiskSysdCheck(const char* szPath);
// Letter index of an sd name (sda 0, sdaa 26), or -1.
int VORNDiskIndexFromName(const char* szName);

int VORNExternalDiskPortCheck(const char* szDiskPath);
int VORNExternalDiskPortTypeGet(const char* szDiskName);
int VORNExternalDiskPortEnumEunit(int openTest, char* szBuf, int cbBuf);
int VORNDiskPortToContainer(int portType, int* pContainer);
int VORNDiskContainerGet(const char* szDiskPath, int* pContainer);
int VORNDiskCheckValid(const char* szDiskPath);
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

int VORNM2AdapterCardSlotGet(const char* szDevPath);
int VORNM2AdapterCardGetByDir(const char* szPciDir);
const char* VORNM2AdapterCardModelName(int model);
int VORNAdapterCardConfGet(const char* szCardModel, const char* szAttr);
int VORNHwVersionGet(char* szBuf, int cbBuf);
int VORNM2CardMatch(const char* szPciDir, const VORNM2Card* pCard);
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

int VORNDiskInfoGet(const char* szDiskPath, VORNDiskInfo** ppInfo);
int DiskInfoRead(const char* szDiskPath, VORNDiskInfo** ppInfo);
VORNDiskInfo* VORNDiskInfoFree(VORNDiskInfo* pInfo);
int VORNLnxDiskModelGet(const char* szDiskPath, char* szModel, int cbModel);
int VORNLnxDiskVendorGet(const char* szDiskPath, char* szVendor, int cbVendor);
int VORNDiskVendorGet(const char* szDiskPath, char* szVendor, int cbVendor);
int VORNDiskIsSSD(const char* szDevPath);
int VORNDiskScsiProtocolGet(const char* szDiskPath);
int VORNDiskIsSataDisk(const char* szDiskPath);
int VORNDiskCacheFileRead(const char* szDevPath, const char* szAttr, int* pValue);
int VORNDiskCacheFileReadInt64(const char* szDevPath, const char* szAttr, long long* pValue);
int VORNDiskCacheFileGet(const char* szDevPath, const char* szAttr, char* szBuf, int cbBuf);
int VORNDiskGetAttrStrFromCache(const char* szDevPath, int kind, char* szBuf, int cbBuf);
int VORNDiskRegexMatch(const char* szText, const char* szPattern, int cflags, int eflags,
                       int whole);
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

int VORNDiskIsVornimax(const char* szDevPath);
int VORNDiskLocateHostGet(const char* szDiskPath, char* szBuf, int cbBuf, int modelName);
int VORNDiskLocateHostGetAnyUnit(const char* szDiskPath, char* szBuf, int cbBuf, int modelName);
int VORNDiskIsMaskSerial(const char* szDevPath);
int VORNDiskIsSecureErasing(const char* szDevPath);
int VORNDiskStatusDebugGet(const char* szDevPath, const char* szKey, char* szValue /* 128 */);
int VORNDiskStatusDebugSmartInfoGet(const char* szDevPath, VORNDiskSmartInfo** ppList);
int VORNDiskStatusDebugSmartTestGet(const char* szDevPath, int* pCode);
int VORNDiskStatusDebugAdvCodeGet(const char* szDevPath, char* szBuf, int cbBuf);
int VORNDiskStatusDebugUncGet(const char* szDevPath, int* pValue);
int VORNDiskStatusDebugLifeGet(const char* szDevPath, int* pValue);
int VORNDiskStatusDebugTempGet(const char* szDevPath, int* pValue);
int VORNDiskIsMv1475Driver(const char* szDiskPath);
int VORNDiskIsMvSocDriver(const char* szDiskPath);
int VORNBiosOpen(void);
void VORNDiskSmartInfoListFree(VORNDiskSmartInfo* pList);

// ---- Device-mapper disks ---------------------------------------------------

int VORNDiskIsDm(const char* szDevice);
int VORNDiskDmSlaveListGet(const char* szDevice, VLIBSzList** ppslDiskList);
int VORNDiskDmFirstDiskGet(const char* szDevice, char* szDiskName, int cbDiskName);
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

int ata_command_interface(int fd, int command, char* data);
int sat_command_interface(int fd, int command, char* data);
int marvell_command_interface(int fd, int command, char* data);
int sas_command_interface(int fd, int command, char* data);

VORNSmartCommandInterface VORNSmartCommandInterfaceGet(const char* szDiskPath);
int DoSmartFirmAndSerialRead(const char* szDevPath, char* szFirm, int cbFirm, char* szSerial,
                             int cbSerial, int keepSerial);
int SmartSerialRead(const char* szDevPath, char* szSerial, int cbSerial);
int SmartFirmAndSerialRead(const char* szDevPath, char* szFirm, int cbFirm, char* szSerial,
                           int cbSerial);
int VORNSmartValuesRead(const char* szDiskPath, int fd, char* pValues /* 512 */);
int SmartDataRead(const char* szDevPath, char* pValues, char* pThresholds);
long long VORNSmartAttribRawValueParse(char* szBuf, const unsigned char* pAttr);
unsigned char VORNSmartChecksum(const unsigned char* pBlock);
// Raw value of attribute 194 or 190 in SMART data, or -1 when absent.
int VORNSmartTemperature194Get(const char* pSmartData);
int VORNSmartTemperature190Get(const char* pSmartData);

// ---- Disk port enumeration -------------------------------------------------

int VORNDiskPathGlobAndPortCheck(const VLIBSzList* pPatterns, const int* pTypes, int typeCount,
                                 VLIBSzList** ppNames);
int VORNExternalDiskPortEnum(int portType, VLIBSzList** ppNames);
int VORNExternalDiskPortEnumInternal(VLIBSzList** ppNames);
int VORNExternalDiskPortEnumM2Sata(VLIBSzList** ppNames);
int VORNExternalDiskPortEnumSystemDisks(VLIBSzList** ppNames);
int VORNExternalDiskPortEnumEmpty(VLIBSzList** ppNames);

// ---- Disk temperature and SCT support --------------------------------------

int VORNDiskTemperatureCacheGet(const char* szName);
int VORNDiskSctTemperatureGet(const char* szDevPath);
int VORNDiskSctCmdSupport(const char* szDevPath);
int VORNDiskSctCmdSupportCheck(const char* szDevPath);
int VORNDiskSctCmdIsBlocked(const char* szDevPath);
int VORNDiskIsRunning(const char* szDevPath);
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

int VORNDiskConfigDiskActionGet(const char* szDiskPath, unsigned int* pMask,
                                DISK_ACTION_LIST** ppList);
void VORNDiskActionListFree(DISK_ACTION_LIST** ppList);
int VORNDiskParseEnum(const char* szPath, VORNDiskActionEnum* pSet, const char* szXPath,
                      int optional);
int VORNDiskParseEnumFree(VORNDiskActionEnum* pSet);
int VORNDiskParseAction(const char* szKeyword, int* pCode, char* szName, int cbName);
int VORNDiskVersionRangeMatch(int build, const char* szVersion);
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

int VORNDiskInfoEnum(const VORNDiskEnumFilter* pFilter, VORNDiskInfoList** ppList);
int DiskInfoEnum(const VORNDiskEnumFilter* pFilter, VORNDiskInfoList** ppList);
int VORNDiskInfoEnumSave(const VORNDiskHibernationFilter* pFilter);
int DiskInfoEnumByPortType(VORNDiskInfoList** ppHead, int portType,
                           const VORNDiskHibernationFilter* pFilter);
int DiskInfoCacheRecordWrite(FILE* pStream, const VORNDiskInfo* pInfo);
void VORNDiskListPush(VORNDiskInfoList** ppHead, VORNDiskInfo* pInfo);
VORNDiskInfoList* VORNDriveBundleDiskEnumFree(VORNDiskInfoList* pList);
int VORNDiskInfoListFilter(VORNDiskInfoList** ppHead, int (*pDrop)(const VORNDiskInfoList*));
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
// has compatibility checks off.
int VORNDiskCompatibilityGet(const char* szDiskName, int build, int nano, int force);
int VORNDiskCompatibilityGetCurrent(const char* szDiskName, int force);
int VORNDiskCompatibilityDbPathGet(const char* szDiskName, char* szPath, int cbPath);
int VORNDiskCompatibilityTimelineGet(struct json_object* pTimeline, const char* szVersion,
                                     int* pLevel);
int VORNDiskCompatibilityVersionGet(int* pBuild, int* pNano);
int VORNJsonStringGet(struct json_object* pObj, const char* szKey, char* szBuf, int cbBuf);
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

int VORNDriveBundleDiskEnum(VORNDiskInfoList** ppList, int kind);
int VORNDriveBundleDiskEnumType1(VORNDiskInfoList** ppList);
int VORNDriveBundleDiskEnumType3(VORNDiskInfoList** ppList);
int VORNDiskIsBundleSsd(const char* szDevPath);
int VORNSsdBundleIsBundleSsd(const char* szDevPath);
int VORNDriveBundleModelConfGet(const char* szDevPath, VORNDriveBundleModelConf** ppConf);
void VORNDriveBundleModelConfFree(VORNDriveBundleModelConf** ppConf);
struct json_object* VORNDriveAttributeDbModelGet(const char* szDevPath);
