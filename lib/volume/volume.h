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

// A record per listed mount point (aufs, statfs failures and unknown types left out) in *out, an
// array of count slots, NULL where none, freed with its records by the caller; the records made,
// or -1 (logged): with 0x0200, without a code for a bad argument or no mount table.
int FSInfoGetAll(const VLIBSzList* list, VORNFSInfo*** out);
// The record of the mount point path in *out (NULL when it is none); 1 or 0, or -1 as FSInfoGetAll.
int VORNFSInfoGet(const char* path, VORNFSInfo** out);
// Frees a record (NULL is fine); no code.
void VORNFSInfoFree(VORNFSInfo* info);
// Pushes the mount points the filter keeps (NULL: all; aufs never); 0, or -1 (logged at debug)
// without a code for a bad argument or no mount table, or with the push's 0x0200.
int VORNFSPathEnum(const VORNFSPathFilter* filter, VLIBSzList** list);
// Available bytes of the file system holding path; 0 when it cannot be told (NULL logged). No code.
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

// 1 with the number and type of a volume path, 0 for another (logged at debug), -1 with 0x0D00.
int VORNVolumePathParse(const char* path, VORNVolumePathId* out);
// 0 with the root folder and type of the volume holding path; -1: with 0x0D00, 0x0100 when the
// root does not fit, without a code for a path of no volume.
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

// The rows the filter keeps, newest first (rows that do not parse dropped, leaving 0xF100); 0 (none
// without a table), or -1 with 0x0D00 (logged), 0x0200, the reader's code, none on ABORT.
int VORNVolumeTableEnum(VORNVolumeTableRow** out, const VORNVolumeTableFilter* filter);
// Frees every row (NULL is fine); no code.
void VORNVolumeTableRowListFree(VORNVolumeTableRow* list);

// ---- Cluster file-system membership and roles ----

#define VORN_GLUSTER_CONF "/var/packages/Brickyard/etc/vorngluster.conf"

enum {
  VORN_GLUSTER_ROLE_STORAGE = 0x1,
};

// The key of the cluster file-system file, as VLIBCFileGetKeyValue; 0 without the file; -1 (logged,
// no code) for a NULL key.
int VORNGlusterConfGet(const char* key, char* value, int size);
// "role" when it is 1 to 15, else 0 (also no file or key); -1 with the reader's code.
int VORNGlusterRoleGet(void);
// VORNGlusterRoleGet when this node joined ("join_vxm_cms") and has a "gluster_id"; else 0 or -1
// as the reader gives.
int VORNGlusterNodeRoleGet(void);
// 1 when the node's role has a bit of mask, 0 when not or without a role, -1 as it is read.
int VORNGlusterRoleMaskTest(int mask);
// VORNGlusterRoleMaskTest of the storage role.
int VORNGlusterIsStorageNode(void);
// The buffer must hold at least 64 bytes. "gluster_id" as VORNGlusterConfGet
// when joined with a role, else 0; -1 (logged, no code) for a short buffer.
int VORNGlusterIdGet(char* value, int size);
// 1 when this storage node keeps "@brick" entries on the (internal or dual-head) volume holding
// path, else 0; -1 (NULL logged) with the path parse's or the listing's code.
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

// VORNVolumeMountVolInfoEnum's list (typeMask 0 or with 1 or 2), then the USB and eSATA volumes of
// typeMask unsorted; NULL when none. firstOnly applies to each part (up to two records); a part
// that fails (internal: NULL, its code set; external: logged) is left out, the other still read.
VORNVolumeInfo* VORNVolumeMountVolAllEnum(int firstOnly, int typeMask, int flags);
// The internal and expansion-unit volumes sorted by number, NULL when none; the code is always
// set: 0, 0xF100 (no table read, NULL) or 0x8300 (NULL: no memory, or a row whose mount point is
// no volume path).
VORNVolumeInfo* VORNVolumeMountVolInfoEnum(int firstOnly, int flags);
// Frees every record (NULL is fine); NULL, no code.
VORNVolumeInfo* VORNVolumeInfoListFree(VORNVolumeInfo* list);
// Appends a record per row kept by flags (table-file order; firstOnly: one) to *head, leaving out
// (logged) rows whose mount point is too long or whose attribute cannot be read; 0, or -1 (logged,
// *head unchanged) with 0x0D00, 0x0200 or, for a mount point that is no volume path, no code.
int VORNVolumeInfoListFromTable(VORNVolumeInfo** head, const VORNVolumeTableRow* rows,
                                int firstOnly, int flags);
// A volume-table filter; `arg` is the address of an int location mask. KEEP
// when the row's location shares a bit with it, DROP when not, ABORT for a
// NULL row or mask; no code.
int VORNVolumeLocationFilter(const VORNVolumeTableRow* row, intptr_t arg);
// 0 with the attribute of the internal or expansion-unit volume of path in *out (1 when absent,
// for another volume or a read error but ENODATA, these two logged at info); -1 with 0x0D00
// (logged), the path parse's code, or logged without a code for a value that is no number.
int VORNVolumeAttributeGet(const char* path, int* out);
// mode -1: 0777 under the process's mask; uid and gid both -1: no chown;
// force: a non-folder in the way is unlinked and replaced by a folder.
// 0, or -1 with 0x0D00 (logged), without force 0x0800 (the target is no
// directory) or 0xA100 (a parent is none), or 0x3C00 (mkdir); *failedAt
// points where the walk stopped.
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

// "<kind's folder>/<service>.cfg" in path; 0, or -1 with 0x0D00 (bad argument or kind, a name
// that leaves the folder; logged but for the kind) or 0x0100.
int VORNServiceCfgConfigPathGet(int kind, const char* service, char* path, int size);
// 0 when the file is JSON and passes the default files' format check; -1 with 0x0D00 (logged),
// 0x0700 (absent), 0x8100 (unreadable) or 0x4000 (logged).
int VORNServiceCfgValidate(const char* path);
// Objects handed out are the caller's: release them with json_object_put.
// The file's object (override and runtime: empty when absent or not JSON, deleted with NULL when
// its JSON is no object); NULL, logged, with 0x0D00, the path's code, 0x4000 for a default file
// that is not JSON or fails the check, or none when unreadable or (default) absent or no object.
struct json_object* VORNServiceCfgRootObjectGet(const char* service, int kind);
// The default object with the override and runtime top-level members laid over it; NULL as the
// default's VORNServiceCfgRootObjectGet.
struct json_object* VORNServiceCfgMergedObjectGet(const char* service);
// Adds each top-level member of source to target, replacing; nothing unless both are objects.
void VORNServiceCfgObjectMerge(struct json_object* source, struct json_object* target);
// Writes obj to path (folders made with force, owned 0:0) through a synced temporary 0644 file; 0,
// or -1 with 0x0D00 (logged), 0x0900, 0x0B00, 0x2800, logged with VORNFSMkdirP's code (no
// folder), or logged with no code of its own (a path without '/', no chmod).
int VORNServiceCfgRootObjectSet(const char* path, struct json_object* obj);
// VORNServiceCfgRootObjectSet on the service's file of that kind; also -1 with 0x0D00 or the
// path's code.
int VORNServiceCfgRootObjectWrite(const char* service, struct json_object* obj, int kind);
// 1 with the merged view's top-level string member (cut to size), 0 when absent; -1 with 0x0D00,
// 0x4000 (no string) or as the view fails.
int VORNServiceCfgStringValueGet(const char* service, const char* member, char* value, int size);
// 0 with RUN, STOPPED or PAUSED from "auto_start" (and "pause"); -1 with 0x0D00, 0x4000 (missing
// or another word) or as the merged view fails.
int VORNServiceCfgServiceRunkeyGet(const char* service, int* out);
// 1 when the run key is RUN or PAUSED, else 0 (failures too; NULL logged with 0x0D00).
int VORNServiceIsEnabled(const char* service);
// 1 when "is_package" is exactly "yes", else 0 (failures too; NULL logged with 0x0D00).
int VORNServiceIsPackage(const char* service);
// Pushes the array's strings the list lacks; the list's count, 0 when key holds no array; -1 with
// 0x0D00 or 0x0200.
int VORNServiceCfgListGetFromArray(struct json_object* obj, const char* key, VLIBSzList** list);
// Pushes the merged view's strings of that info type; 0, or -1 with 0x0D00, 0x4000 or as the view
// fails.
int VORNServiceCfgConfigInfoGet(const char* service, int type, VLIBSzList** list);
// Replaces (an empty list: removes) the type's array in its layer file and writes it; 0, or -1
// with 0x0D00, the write's codes, or none when the layer cannot be had (logged) or a JSON
// allocation fails.
int VORNServiceCfgConfigInfoSet(const char* service, int type, const VLIBSzList* list);
// Pushes the paths of the valid default files (invalid ones moved to "error", unreadable ones
// logged and left); 0, or -1 with 0x0D00, the listing's code or 0x0200.
int VORNServiceCfgEnum(VLIBSzList** list);
// The service names of VORNServiceCfgEnum's files; 0, or -1 as it fails.
int VORNServiceEnum(VLIBSzList** list);

// ---- Device serial number ----
// Each takes (buffer, size). A kernel, virtual-instance or cluster serial
// that does not fit leaves the buffer empty with 0 and error 0x0D00:
// callers that need the text check for an empty buffer.

// The kernel's serial, one line end cut; 0, or -1: with 0x0D00 for no buffer, without a code for
// another kind or an unreadable file.
int VORNDSInfoGetSerialNumber(char* buf, int size, int kind);  // kind 0 plain, 1 custom
// Kind 0 of VORNDSInfoGetSerialNumber.
int VORNDSInfoGetPlainSerial(char* buf, int size);
// Kind 1 of VORNDSInfoGetSerialNumber.
int VORNDSInfoGetCustomSerial(char* buf, int size);
// The chassis file's first line, trimmed and cut to size; 0 (a blank line gives an empty serial),
// or -1 with 0x0D00, 0x0900 or 0x0A00 (also for an empty file).
int VORNChassisSerialGet(char* buf, int size);
// The virtual instance's serial file; 0, or -1 with 0x0D00 (logged), 0x0900 or 0x0A00.
int VORNDVXMGetSerialNumber(char* buf, int size);
// 0: this platform is never a virtual instance. No code.
int VORNIsDVXM(void);
// The cluster's serial (HAGetSN) when the cluster package runs here; else
// -1 without a code on a dual-head machine, else the kernel's serial.
int VORNDeviceSerialGet(char* buf, int size);
// The custom serial, as VORNDeviceSerialGet.
int VORNDeviceCustomSerialGet(char* buf, int size);
