// MTD flash partitions and the RedBoot FIS directory: open, read the
// directory, query, erase, lock, and the boot-flash driver's requests to
// resize a partition and rewrite a FIS entry. Data goes to a partition
// through vxm::sys::write, which keeps the NOR rule under a test root.
#pragma once

#include <sys/ioctl.h>
// after sys/ioctl.h, which it needs
#include <mtd/mtd-user.h>

#include <cstdint>
#include <string>

#include "platform/flash.h"

// The set-FIS-entry request's record: name (at most 15 characters,
// NUL-padded), flash address, partition size, data length.
typedef vxm::flash::FisEntryRecord VORNMTDFISEntry;

// Size of one FIS directory record.
#define VORN_FIS_RECORD_SIZE 256

int VORNMTDOpenPartition(const char* path, int flags);
// Reads the FIS directory: the record count, with *length = count * 256.
// Without a buffer and with size 0 it only counts.
int VORNMTDGetPartitionInfo(const char* path, void* buffer, int size, int* length);
int VORNMTDGetDeviceInfo(const char* path, struct mtd_info_user* info, size_t size);
int VORNMTDErasePartition(const char* path);
int VORNMTDErasePartitionRange(int fd, const char* path, uint32_t start, uint32_t length);
// lock 1 locks the whole device, any other value unlocks it.
int VORNMTDILock(const char* path, int lock);
int VORNMTDUnlock(const char* path);
int VORNMTDModifyPartitionSize(const char* path, uint32_t address, uint32_t size);
int VORNMTDModifyFISEntry(const char* path, const VORNMTDFISEntry* entry);

// A set-FIS-entry record; a name of 16 or more characters is cut to 15.
VORNMTDFISEntry VORNMTDFISEntryMake(const char* name, uint32_t address, uint32_t size,
                                    uint32_t datalen);

// Fields of record index of a FIS directory buffer. The name is flash data:
// at most 16 bytes, not always NUL-terminated.
std::string VORNFISRecordName(const void* dir, int index);
uint32_t VORNFISRecordAddress(const void* dir, int index);
uint32_t VORNFISRecordSize(const void* dir, int index);
uint32_t VORNFISRecordDataLength(const void* dir, int index);
// The record's name equals name, ignoring case, within its 16 bytes.
bool VORNFISRecordNameIs(const void* dir, int index, const char* name);
