// What a run's staging makes and takes, decided once for the staging and
// for the check of the patch's entries.
#include "updater/staging.h"
#include "vlibc/conf.h"

UPDTStagingPlan UPDTPlanStaging(bool group, bool smallUpdate, bool forceBackup) {
  UPDTStagingPlan plan;
  plan.recoveryCopy = !group && (forceBackup || !smallUpdate) && !VLIBCSupportUsbStation();
  plan.sources = smallUpdate ? UPDTStagedSources::kFirmwareTool
                 : group     ? UPDTStagedSources::kNone
                             : UPDTStagedSources::kArchives;
  return plan;
}

bool UPDTStagingPlan::RecoveryCopyFailureEndsRun() const {
  return recoveryCopy && VLIBCSupportDualHead();
}
