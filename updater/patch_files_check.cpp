#include "updater/patch_files_check.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "core/file_regular.h"
#include "platform/io.h"
#include "platform/sys.h"
#include "updater/progress.h"
#include "updater/staging.h"
#include "updater/updater_globals.h"
#include "updater/updt_log.h"
#include "vlibc/cksum.h"

namespace {

constexpr const char* kSrc = kSrcUpdater;

struct Staged {
  const char* name;
  UPDTPatchEntry want;
};
constexpr Staged kStagedSources[] = {
    {"hda1.tgz", UPDTPatchEntry::kFile},
    {"packages", UPDTPatchEntry::kFileOrFolder},
    {"indexdb.txz", UPDTPatchEntry::kFile},
    {"vornhdpack_img.txz", UPDTPatchEntry::kFile},
    {"sas_fw_upgrade_tool", UPDTPatchEntry::kFileOrFolder},
};

bool Fits(const char* name, UPDTPatchEntry want, int code, char stage, UPDTRun& run) {
  if (UPDTPatchEntryFits(name, want)) return true;
  run.Fail(code, stage);
  return false;
}

}  // namespace

bool UPDTPatchEntryFits(const char* name, UPDTPatchEntry want) {
  const std::string path = vxm::boot::PatchPath(name);
  // A link that leads nowhere is as absent as no entry.
  struct stat st;
  if (vxm::sys::stat(path.c_str(), &st) != 0 && errno == ENOENT) return true;
  // Opened without waiting: a FIFO, or a link to one, is refused as it is.
  vxm::UniqueFd fd(vlibc::file::OpenRegular(path.c_str(), O_RDONLY));
  if (fd || (errno == EISDIR && want == UPDTPatchEntry::kFileOrFolder)) return true;
  // The update log says why too: its outcome line gives only the code.
  const std::string line =
      path + (want == UPDTPatchEntry::kFile ? " is not a regular file"
                                            : " is neither a regular file nor a folder");
  UPDT_LOG(kSrc, "%s", line.c_str());
  UPDTLogWrite(line.c_str());
  return false;
}

bool UPDTStagingEntriesFit(UPDTStagedSources sources) {
  for (const Staged& s : kStagedSources) {
    const bool read =
        sources == UPDTStagedSources::kArchives || (sources == UPDTStagedSources::kFirmwareTool &&
                                                    std::string(s.name) == "sas_fw_upgrade_tool");
    if (read && !UPDTPatchEntryFits(s.name, s.want)) return false;
  }
  return true;
}

UPDTPhaseEnd UPDTCheckPatchEntries(UPDTRun& run, const UPDTPatchInfo* bootFiles, int rows) {
  if (!Fits("uboot_do_upd.sh", UPDTPatchEntry::kFile, kUPDTBootLoaderScript, 'P', run))
    return UPDTPhaseEnd::kTail;
  for (int i = 0; i < rows; ++i)
    if (!Fits(bootFiles[i].file, UPDTPatchEntry::kFile, kUPDTPatchInfoInit, 'P', run))
      return UPDTPhaseEnd::kTail;
  // The installation reads the patch's VERSION and, unless it keeps the
  // partition's list, the patch's list.
  if (rows > 0 && (!Fits("VERSION", UPDTPatchEntry::kFile, kUPDTBootFilesInstall, 'P', run) ||
                   (!run.smallUpdate && !Fits(VLIBC_CKSUM_LIST, UPDTPatchEntry::kFile,
                                              kUPDTBootFilesInstall, 'P', run))))
    return UPDTPhaseEnd::kTail;
  // The staging, as the driver runs it after the boot device. The recovery
  // copy reads the list too; only where its failure ends the run does the
  // list refuse the patch.
  const UPDTStagingPlan plan =
      UPDTPlanStaging(gblGroupUpdate != 0, run.smallUpdate, run.forceBackup);
  if (plan.RecoveryCopyFailureEndsRun() &&
      !Fits(VLIBC_CKSUM_LIST, UPDTPatchEntry::kFile, kUPDTRecoveryCopy, 'C', run))
    return UPDTPhaseEnd::kTail;
  if (UPDTStagingEntriesFit(plan.sources)) return UPDTPhaseEnd::kGoOn;
  run.Fail(kUPDTStaging, 'C');
  return UPDTPhaseEnd::kTail;
}
