// The flash plan in the patch's b@ckup, as a rerun reads it: the record
// reader (sum line, size, type of entry) and the plan's own reader that
// takes the plan up again over a FIS directory of three partitions, with
// the patch's images and the saved partitions that the input gives. A
// plan written whole reads back as written; one taken up leaves no row
// short of blocks.
//
// Input: five bytes, then the plan's text.
//   byte 0  bit 0: written whole through the record writer (else the raw
//                  bytes); bit 1: 64 KiB erase blocks (else 4 KiB);
//                  bits 2-4: the saved partition of row 0-2 is there;
//                  bits 5-6: the patch's image of row 0-1 is there
//   1-2     length of the kernel image (little-endian)
//   3-4     length of the ramdisk image

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "boot/boot_settings.h"
#include "boot/flash_patch_info.h"
#include "boot/patch_info.h"
#include "fuzz_root.h"
#include "platform/flash.h"
#include "updater/boot/backup_record.h"
#include "updater/boot/flash_update.h"

namespace {

constexpr const char* kPatch = "/volume1/upd@te";
constexpr const char* kParts[3] = {"zImage", "rd.gz", "FIS directory"};
constexpr const char* kFiles[3] = {"zImage", "rd.bin", "FIS directory"};
constexpr const char* kDevices[3] = {"/dev/mtd1", "/dev/mtd2", "/dev/mtd5"};
// Erase blocks of each partition, one after the other from address 0.
constexpr uint32_t kBlocks[3] = {4, 4, 1};

void Tables() {
  std::strcpy(gszPatchDir, kPatch);
  std::strcpy(gszDevMtdPartition, "/dev/mtd5");
  gblGroupUpdate = 0;
  std::memset(gBootFileTable, 0, sizeof gBootFileTable);
  std::memset(gPartitionDeviceTable, 0, sizeof gPartitionDeviceTable);
  for (int i = 0; i < 3; ++i) {
    gPartitionDeviceTable[i] = {kParts[i], kDevices[i]};
    gBootFileTable[i] = {kParts[i], kFiles[i], 0, 0, 0, 0, 0, 0, 1};
  }
  gBootFileTableCount = 3;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5) return 0;
  vxm::fuzz::Root& root = vxm::fuzz::Root::Get();
  root.Reset();
  Tables();
  const uint8_t flags = data[0];
  const uint32_t images[2] = {static_cast<uint32_t>(data[1] | data[2] << 8),
                              static_cast<uint32_t>(data[3] | data[4] << 8)};
  const std::string text(vxm::fuzz::Bytes(data + 5, size - 5));
  const uint32_t erase = flags & 2 ? 0x10000 : 0x1000;
  root.Mkdir(kPatch);

  std::vector<unsigned char> dir(3 * vxm::flash::kFisRecordSize, 0);
  uint32_t address = 0;
  for (int i = 0; i < 3; ++i) {
    unsigned char* r = dir.data() + i * vxm::flash::kFisRecordSize;
    std::memcpy(r, kParts[i], std::strlen(kParts[i]));
    const uint32_t bytes = kBlocks[i] * erase;
    vxm::flash::StoreLE32(r + vxm::flash::kFisAddressOffset, address);
    vxm::flash::StoreLE32(r + vxm::flash::kFisSizeOffset, bytes);
    vxm::flash::StoreLE32(r + vxm::flash::kFisDataLengthOffset, bytes / 2);
    address += bytes;
    if (flags & (4 << i)) root.Sized(std::string(kPatch) + "/b@ckup/mtd_" + kParts[i], bytes);
  }
  for (int i = 0; i < 2; ++i)
    if (flags & (32 << i)) root.Sized(std::string(kPatch) + "/" + kFiles[i], images[i]);
  const std::string fisDevice(reinterpret_cast<const char*>(dir.data()), dir.size());
  root.Write(kDevices[2], fisDevice + std::string(erase - dir.size(), '\xFF'));
  root.Write("/.emu/mtd5", "type=nor\nsize=" + std::to_string(erase) +
                               "\nerasesize=" + std::to_string(erase) + "\n");

  using updt::boot::RecordRead;
  const std::string record = std::string(kPatch) + "/b@ckup/" + updt::boot::kFlashPlanRecord;
  if (flags & 1) {
    if (!updt::boot::WriteBackupRecord(updt::boot::kFlashPlanRecord, text)) std::abort();
    std::string back;
    if (updt::boot::ReadBackupRecord(updt::boot::kFlashPlanRecord, &back) != RecordRead::kRead ||
        back != text || updt::boot::BackupRecordDamaged())
      std::abort();
  } else {
    root.Write(record, text);
  }
  std::vector<unsigned char> old;
  if (UPDTFlashPlanResume(dir.data(), 3, &old) == 1) {
    if (old.size() != dir.size()) std::abort();
    for (int i = 0; i < 3; ++i)
      if (gBootFileTable[i].balance < 0) std::abort();
  }
  return 0;
}
