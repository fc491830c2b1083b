// Parts of the updater that the flash planning calls back into.
#pragma once

#include "boot/patch_info.h"

// The flash table of the update and its row count.
extern UPDTPatchInfo gBootFileTable[];
extern int gBootFileTableCount;

// CRC and byte count of a file as the cksum tool prints them, into two
// 16-byte buffers; 0 or -1.
int UPDTFileCksumGet(const char* path, char* cksum, char* size);
