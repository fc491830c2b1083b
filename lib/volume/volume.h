// Volumes, file systems, the volume table, cluster file-system roles and
// service configuration files.
#pragma once

#include <cstdint>

#include "vlibc/szlist.h"

// ---- File-system information ----

enum {
  VORN_FS_STATE_NORMAL = 1,
  VORN_FS_STATE_READONLY = 2,  // mounted ro, or the options say "corrupt"
};

// File-system type codes; gszVornFSTypeNames holds their names.
enum {
  VORN_FS_VFAT = 0,
  VORN_FS_EXT3 = 1,
  VORN_FS_EXT4 = 2,
  VORN_FS_BTRFS = 3,
  VORN_FS_NTFS = 5,
  VORN_FS_CIFS = 6,
  VORN_FS_HFSPLUS = 7,
  VORN_FS_ISO9660 = 8,
  VORN_FS_UDF = 9,
  VORN_FS_GLUSTERFS = 10,
  VORN_FS_UBIFS = 11,
  VORN_FS_GVFS = 12,
  VORN_FS_AUFS = 13,
  VORN_FS_NFS = 14,
  VORN_FS_EXFAT = 18,
  VORN_FS_EXT2 = 19,
  VORN_FS_QUORLVFS = 20,
  VORN_FS_DEDUP = 22,
  VORN_FS_TYPE_COUNT = 23,
};
extern const char gszVornFSTypeNames[VORN_FS_TYPE_COUNT][32];

typedef struct _tag_VORNFSInfo {
  char szMountPoint[256];
  char szDevice[256];
  uint64_t ullAvailBytes;
  uint64_t ullTotalBytes;
  int32_t state;
  int32_t fsType;
  uint64_t ullFreeNodes;
  uint64_t ullTotalNodes;
} VORNFSInfo;

enum {
  VORN_FS_PATH_RW = 0x1,
  VORN_FS_PATH_RO = 0x2,
};

typedef struct _tag_VORNFSPathFilter {
  const char* szPrefix;  // NULL: any directory
  int32_t flags;         // VORN_FS_PATH_*; 0: any mode
} VORNFSPathFilter;

int FSInfoGetAll(const VLIBSzList* list, VORNFSInfo*** out);
int VORNFSInfoGet(const char* path, VORNFSInfo** out);
void VORNFSInfoFree(VORNFSInfo* info);
int VORNFSPathEnum(const VORNFSPathFilter* filter, VLIBSzList** list);
uint64_t VORNFSGetFSAvailSize(const char* path);

// ---- Volume paths and the volume table ----

enum {
  VORN_VOLUME_INTERNAL = 1,
  VORN_VOLUME_EUNIT = 2,
  VORN_VOLUME_USB = 4,
  VORN_VOLUME_SATA = 8,
  VORN_VOLUME_GLUSTER = 64,
};

typedef struct _tag_VORNVolumePathId {
  int32_t number;
  int32_t type;
} VORNVolumePathId;

typedef struct _tag_VORNVolumeRoot {
  char szPath[128];
  int32_t type;
} VORNVolumeRoot;

int VORNVolumePathParse(const char* path, VORNVolumePathId* out);
int VORNVolumePathParseEx(const char* path, VORNVolumeRoot* out);

#define VORN_VOLUME_TABLE "/run/vornstorage/volumetab"

enum {
  VORN_VOLTAB_STATUS_NORMAL = 1,
  VORN_VOLTAB_STATUS_CRASHED = 2,
  VORN_VOLTAB_STATUS_NOT_SUPPORT = 3,
};
enum {
  VORN_VOLTAB_TASK_NONE = 1,
  VORN_VOLTAB_TASK_BUILDING = 2,
};
enum {
  VORN_VOLTAB_LOC_INTERNAL = 1,
  VORN_VOLTAB_LOC_EUNIT = 2,
  VORN_VOLTAB_LOC_USB = 4,
  VORN_VOLTAB_LOC_ESATA = 8,
};
enum {
  VORN_VOLTAB_CNR_CROSS = 1,
  VORN_VOLTAB_CNR_INTERNAL = 2,
  VORN_VOLTAB_CNR_EUNIT = 4,
  VORN_VOLTAB_CNR_OTHER = 8,
};

typedef struct _tag_VORNVolumeTableRow {
  char szDevPath[128];
  char szMountPoint[128];
  int32_t status;
  int32_t task;
  int32_t containerType;
  int32_t location;
  struct _tag_VORNVolumeTableRow* pNext;
} VORNVolumeTableRow;

// Decisions of a volume-table filter.
enum {
  VORN_VOLTAB_KEEP = 0,
  VORN_VOLTAB_DROP = 1,
  VORN_VOLTAB_KEEP_STOP = 2,
  VORN_VOLTAB_ABORT = 3,
};

typedef struct _tag_VORNVolumeTableFilter {
  int (*pfnFilter)(const VORNVolumeTableRow* row, intptr_t arg);
  intptr_t arg;
} VORNVolumeTableFilter;

int VORNVolumeTableEnum(VORNVolumeTableRow** out, const VORNVolumeTableFilter* filter);
void VORNVolumeTableRowListFree(VORNVolumeTableRow* list);

// ---- Cluster file-system membership and roles ----

#define VORN_GLUSTER_CONF "/var/packages/Brickyard/etc/vorngluster.conf"

enum {
  VORN_GLUSTER_ROLE_STORAGE = 0x1,
};

int VORNGlusterConfGet(const char* key, char* value, int size);
int VORNGlusterRoleGet(void);
int VORNGlusterNodeRoleGet(void);
int VORNGlusterRoleMaskTest(int mask);
int VORNGlusterIsStorageNode(void);
// The buffer must hold at least 64 bytes.
int VORNGlusterIdGet(char* value, int size);
int VORNVolumeIsUsedByGlusterfs(const char* path);

// ---- Volume records ----

typedef struct _tag_VORNVolumeInfo {
  int32_t number;
  int32_t type;           // VORN_VOLUME_*
  int32_t containerType;  // VORN_VOLTAB_CNR_*
  int32_t fsType;         // VORN_FS_*, -1 when not mounted
  char szDevice[32];
  int32_t mounted;
  char szMountPoint[32];
  uint64_t ullAvailBytes;
  uint64_t ullTotalBytes;
  int32_t writable;
  struct _tag_VORNVolumeInfo* pNext;
} VORNVolumeInfo;

// Enumeration flags: keep what is left out otherwise.
enum {
  VORN_VOLUME_ENUM_GLUSTER = 0x1,  // internal volumes holding bricks
  VORN_VOLUME_ENUM_ATTR2 = 0x2,    // internal volumes whose attribute has bit 2
};

#define VORN_VOLUME_ATTR_XATTR "user.vorn.vol.attr"

VORNVolumeInfo* VORNVolumeMountVolAllEnum(int firstOnly, int typeMask, int flags);
VORNVolumeInfo* VORNVolumeMountVolInfoEnum(int firstOnly, int flags);
VORNVolumeInfo* VORNVolumeInfoListFree(VORNVolumeInfo* list);
int VORNVolumeInfoListFromTable(VORNVolumeInfo** head, const VORNVolumeTableRow* rows,
                                int firstOnly, int flags);
// A volume-table filter; `arg` is the address of an int location mask.
int VORNVolumeLocationFilter(const VORNVolumeTableRow* row, intptr_t arg);
int VORNVolumeAttributeGet(const char* path, int* out);
// mode -1: 0777 under the process's mask; uid and gid both -1: no chown.
int VORNFSMkdirP(const char* path, const char** failedAt, int force, int uid, int gid, int mode);

// ---- Service configuration files ----

struct json_object;

#define VORN_SERVICE_CFG_DIR "/usr/vorn/etc/vornservice.d"
#define VORN_SERVICE_OVERRIDE_DIR "/usr/vorn/etc/vornservice.override"
#define VORN_SERVICE_RUNTIME_DIR "/run/vornservice/service"

enum {
  VORN_SERVICE_CFG_DEFAULT = 0,
  VORN_SERVICE_CFG_OVERRIDE = 1,
  VORN_SERVICE_CFG_RUNTIME = 2,
};

// Info types: the string lists a service keeps.
enum {
  VORN_SERVICE_INFO_VOLUME = 1,
  VORN_SERVICE_INFO_SHARE = 2,
  VORN_SERVICE_INFO_UPSTART = 4,
  VORN_SERVICE_INFO_SYSV = 8,
  VORN_SERVICE_INFO_REQUIRED = 16,
  VORN_SERVICE_INFO_CONFLICT = 32,
  VORN_SERVICE_INFO_FIREWALL = 64,
  VORN_SERVICE_INFO_CUSTOM = 128,
  VORN_SERVICE_INFO_REQUEST = 256,
};

enum {
  VORN_SERVICE_RUN = 1,
  VORN_SERVICE_STOPPED = 2,
  VORN_SERVICE_PAUSED = 3,
};

int VORNServiceCfgConfigPathGet(int kind, const char* service, char* path, int size);
int VORNServiceCfgValidate(const char* path);
// Objects handed out are the caller's: release them with json_object_put.
struct json_object* VORNServiceCfgRootObjectGet(const char* service, int kind);
struct json_object* VORNServiceCfgMergedObjectGet(const char* service);
void VORNServiceCfgObjectMerge(struct json_object* source, struct json_object* target);
int VORNServiceCfgRootObjectSet(const char* path, struct json_object* obj);
int VORNServiceCfgRootObjectWrite(const char* service, struct json_object* obj, int kind);
int VORNServiceCfgStringValueGet(const char* service, const char* member, char* value, int size);
int VORNServiceCfgServiceRunkeyGet(const char* service, int* out);
int VORNServiceIsEnabled(const char* service);
int VORNServiceIsPackage(const char* service);
int VORNServiceCfgListGetFromArray(struct json_object* obj, const char* key, VLIBSzList** list);
int VORNServiceCfgConfigInfoGet(const char* service, int type, VLIBSzList** list);
int VORNServiceCfgConfigInfoSet(const char* service, int type, const VLIBSzList* list);
int VORNServiceCfgEnum(VLIBSzList** list);
int VORNServiceEnum(VLIBSzList** list);

// ---- Device serial number ----
// Each takes (buffer, size) and gives 0 or -1. A serial that does not fit
// leaves the buffer empty with 0 and error 0x0D00: callers that need the
// text check for an empty buffer.

int VORNDSInfoGetSerialNumber(char* buf, int size, int kind);  // kind 0 plain, 1 custom
int VORNDSInfoGetPlainSerial(char* buf, int size);
int VORNDSInfoGetCustomSerial(char* buf, int size);
int VORNChassisSerialGet(char* buf, int size);
int VORNDVXMGetSerialNumber(char* buf, int size);
int VORNIsDVXM(void);
// The cluster's serial when the cluster package runs here.
int VORNDeviceSerialGet(char* buf, int size);
int VORNDeviceCustomSerialGet(char* buf, int size);
