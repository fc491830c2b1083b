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

// 0 with the sampled position, the sum of its four bytes and the size for a list position (below
// 0: random); else 0x0D00, 0x2700, 0x3200 (position below the size), 0x0900, 0x2600 or 0x0A00.
int VLIBCCksumFileSample(const char* path, int64_t* position, int64_t* sample, int64_t* size);
// 0 when every file of dir's list matches and the trailer does (when required or present); else
// 0x3100 (no dir), 0x0900, 0x0A00, 0x2700, 0x3800 (mismatch), the tool's 0x8100 / 0x0B00 or a
// sample's code.
int VORNCksumCheckDir(const char* dir, int trailerRequired);
// VORNCksumCheckDir with the trailer optional.
int VLIBCCksumCheckDir(const char* dir);
// The CRC and byte count of a file as /usr/bin/cksum reports them, each
// into a 16-byte buffer; 0, or -1 for a NULL argument or when the tool gives
// no such words (logged). No code of its own.
int UPDTFileCksumGet(const char* path, char* crc, char* size);
