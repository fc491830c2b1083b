// Checksum lists ("checksum.vorn") and the sample shared by writer and
// checker. The checker returns its code instead of setting the error state.
#pragma once

#include <cstdint>

#define VLIBC_CKSUM_LIST "checksum.vorn"
#define VLIBC_CKSUM_TOOL "/usr/bin/cksum"

enum {
  VLIBC_CKSUM_NO_DIR = 0x3100,
  VLIBC_CKSUM_BAD_POSITION = 0x3200,
  VLIBC_CKSUM_SEEK = 0x2600,
  VLIBC_CKSUM_MISMATCH = 0x3800,
};

int VLIBCCksumFileSample(const char* path, int64_t* position, int64_t* sample, int64_t* size);
int VORNCksumCheckDir(const char* dir, int trailerRequired);
int VLIBCCksumCheckDir(const char* dir);
// The CRC and byte count of a file as /usr/bin/cksum reports them, each
// into a 16-byte buffer; 0, or -1 when the tool gives no such words.
int UPDTFileCksumGet(const char* path, char* crc, char* size);
