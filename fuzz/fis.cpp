// The FIS directory of an emulated flash (/dev/mtd5 and its description)
// through the directory reader, then the flash planning over what it read:
// the patch rows from the records and the patch's images, and the moving of
// erase blocks between partitions with backup copies standing in for
// images the patch lacks.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "boot/boot_settings.h"
#include "boot/flash_patch_info.h"
#include "boot/mtd.h"
#include "fuzz_root.h"

namespace {

constexpr const char* kPatch = "/volume1/upd@te";
constexpr const char* kParts[6] = {"RedBoot", "zImage",         "rd.gz",
                                   "vendor",  "RedBoot Config", "FIS directory"};
// No boot loader image: comparing it with the flash runs tools.
constexpr const char* kFiles[6] = {nullptr,  "zImage",         "rd.bin",
                                   "vendor", "RedBoot Config", "FIS directory"};
constexpr const char* kDevices[6] = {"/dev/mtd0", "/dev/mtd1", "/dev/mtd2",
                                     "/dev/mtd3", "/dev/mtd4", "/dev/mtd5"};
constexpr uint32_t kEraseSizes[] = {0x200, 0x1000, 0x10000, 0x20000};
// Backup copies are real bytes: larger partitions get none.
constexpr uint32_t kBackupMax = 1u << 20;

void Tables() {
  std::strcpy(gszPatchDir, kPatch);
  gblGroupUpdate = 0;
  for (int i = 0; i < 6; ++i) {
    gPartitionDeviceTable[i] = {kParts[i], kDevices[i]};
    gBootFileTable[i] = {kParts[i], kFiles[i] ? kFiles[i] : "RedBoot.msys", 0, 0, 0, 0, 0, 0, 1};
  }
  gBootFileTableCount = 6;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vxm::fuzz::Root& root = vxm::fuzz::Root::Get();
  root.Reset();
  Tables();
  FuzzedDataProvider in(data, size);
  const uint32_t erase = in.PickValueInArray(kEraseSizes);
  uint64_t images[6] = {};
  bool withImage[6] = {}, withBackup[6] = {};
  for (int i = 1; i < 6; ++i) {
    withImage[i] = in.ConsumeBool();
    images[i] = in.ConsumeIntegralInRange<uint64_t>(0, 64u << 20);
  }
  for (bool& b : withBackup) b = in.ConsumeBool();
  const std::string dir = in.ConsumeRemainingBytesAsString();

  // The partition is the directory padded with erased bytes to whole blocks.
  const uint64_t blocks = dir.size() / erase + 1;
  std::string flash = dir + std::string(blocks * erase - dir.size(), '\xFF');
  root.Write(kDevices[5], flash);
  root.Write("/.emu/mtd5", "type=nor\nsize=" + std::to_string(flash.size()) +
                               "\nerasesize=" + std::to_string(erase) + "\n");
  for (int i = 1; i < 6; ++i)
    if (withImage[i]) root.Sized(std::string(kPatch) + "/" + kFiles[i], images[i]);

  int length = 0;
  if (VORNMTDGetPartitionInfo(kDevices[5], nullptr, 0, &length) < 0) return 0;
  std::vector<unsigned char> fis(static_cast<size_t>(length > 0 ? length : 1));
  if (length > VORN_FIS_RECORD_SIZE)
    VORNMTDGetPartitionInfo(kDevices[5], fis.data(), length - VORN_FIS_RECORD_SIZE, &length);
  const int count = VORNMTDGetPartitionInfo(kDevices[5], fis.data(), length, &length);
  if (count < 1) return 0;
  for (int i = 0; i < count; ++i) {
    VORNFISRecordName(fis.data(), i);
    VORNFISRecordDataLength(fis.data(), i);
  }
  for (int i = 0; i < 6; ++i) {
    int idx = GetIdxByName(kParts[i], fis.data(), count);
    if (!withBackup[i] || idx < 0) continue;
    uint32_t bytes = VORNFISRecordSize(fis.data(), idx);
    if (bytes <= kBackupMax) root.Sized(std::string(kPatch) + "/b@ckup/mtd_" + kParts[i], bytes);
  }
  if (UPDTInitPatchInfo(fis.data(), count) == 0)
    ErrUPDTAdjustPartitionSize(gBootFileTable, gBootFileTableCount);
  return 0;
}
