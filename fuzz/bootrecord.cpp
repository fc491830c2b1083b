// The record that vornb@ckup holds the boot files from before the update,
// as a rerun reads it: the record reader (sum line, size, type of entry),
// the choice to keep the backup (the record of these rows, or the boot
// partition already holding each of the patch's images with a copy of
// each) and the refusal beside a damaged record. A record written whole
// reads back as written.
//
// Input: three bytes, then the record's text.
//   byte 0  bit 0: written whole through the record writer (else the raw
//                  bytes); bit 1: a damaged flash plan beside it;
//                  bits 2-4: the patch carries row 0-2's image
//   byte 1  bits 0-2: the boot partition holds row 0-2's file, bits 3-5:
//           as the patch's image (else other bytes)
//   byte 2  bits 0-2: vornb@ckup holds a copy of row 0-2
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "boot/boot_settings.h"
#include "fuzz_root.h"
#include "updater/boot/backup_record.h"
#include "updater/boot/boot_files.h"
#include "updater/updater_globals.h"

namespace {

constexpr const char* kPatch = "/volume1/upd@te";
constexpr const char* kParts[3] = {"zImage", "rd.gz", "vendor"};
constexpr const char* kFiles[3] = {"zImage", "rd.bin", "vendor"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  vxm::fuzz::Root& root = vxm::fuzz::Root::Get();
  root.Reset();
  std::strcpy(gszPatchDir, kPatch);
  std::strcpy(gszVolumePath, "/volume1");
  const uint8_t flags = data[0], boot = data[1], copies = data[2];
  const std::string text(vxm::fuzz::Bytes(data + 3, size - 3));
  root.Mkdir(kPatch);

  UPDTPatchInfo rows[3] = {};
  for (int i = 0; i < 3; ++i) {
    const bool carried = flags & (4 << i);
    rows[i] = {kParts[i], kFiles[i], 0, 0, 0, 0, 0, carried ? 1 : 0, i < 2 ? 1 : 0};
    const std::string image = std::string("image of ") + kFiles[i];
    if (carried) root.Write(std::string(kPatch) + "/" + kFiles[i], image);
    if (boot & (1 << i))
      root.Write(std::string(kBootMountPoint) + "/" + kParts[i],
                 boot & (8 << i) ? image : std::string("old"));
    if (copies & (1 << i)) root.Write(std::string("/volume1/vornb@ckup/") + kParts[i], "old");
  }

  using updt::boot::RecordRead;
  if (flags & 1) {
    if (!updt::boot::WriteBackupRecord(updt::boot::kBootFilesRecord, text)) std::abort();
    std::string back;
    if (updt::boot::ReadBackupRecord(updt::boot::kBootFilesRecord, &back) != RecordRead::kRead ||
        back != text)
      std::abort();
  } else {
    root.Write(std::string(kPatch) + "/b@ckup/" + updt::boot::kBootFilesRecord, text);
  }
  if (flags & 2) root.Write(std::string(kPatch) + "/b@ckup/" + updt::boot::kFlashPlanRecord, "");
  const bool damaged = updt::boot::BackupRecordDamaged();
  if ((flags & 3) == 1 && damaged) std::abort();
  if ((flags & 2) && !damaged) std::abort();
  UPDTBootFilesBackupKept(rows, 3);
  // Over a damaged record the backup refuses before it runs a tool.
  if (damaged && UPDTBootFilesBackup(rows, 3) != -1) std::abort();
  return 0;
}
