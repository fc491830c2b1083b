// The fields of one FIS directory record: name, flash address, size and
// data length.
#include <strings.h>

#include <cstring>

#include "boot/mtd.h"

namespace {

const unsigned char* Record(const void* dir, int index) {
  return static_cast<const unsigned char*>(dir) + static_cast<size_t>(index) * VORN_FIS_RECORD_SIZE;
}

}  // namespace

std::string VORNFISRecordName(const void* dir, int index) {
  const char* name = reinterpret_cast<const char*>(Record(dir, index));
  return std::string(name, strnlen(name, vxm::flash::kFisNameSize));
}

uint32_t VORNFISRecordAddress(const void* dir, int index) {
  return vxm::flash::LoadLE32(Record(dir, index) + vxm::flash::kFisAddressOffset);
}

uint32_t VORNFISRecordSize(const void* dir, int index) {
  return vxm::flash::LoadLE32(Record(dir, index) + vxm::flash::kFisSizeOffset);
}

uint32_t VORNFISRecordDataLength(const void* dir, int index) {
  return vxm::flash::LoadLE32(Record(dir, index) + vxm::flash::kFisDataLengthOffset);
}

bool VORNFISRecordNameIs(const void* dir, int index, const char* name) {
  if (!name) return false;
  const char* rec = reinterpret_cast<const char*>(Record(dir, index));
  size_t len = strnlen(rec, vxm::flash::kFisNameSize);
  return std::strlen(name) == len && ::strncasecmp(rec, name, len) == 0;
}
