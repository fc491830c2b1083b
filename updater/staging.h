// Staging of the patch archives on the volume, what of the patch the
// staging reads, and the mount helpers of the system partition.
#pragma once

#include "updater/version.h"

int UPDTMoveExtractPatch(const UPDTPatchVersion* patch, int extract);
void UPDTCleanUpgradeFiles(void);
int UPDTMountRootPartition(const char* device);
int UPDTUmount(const char* mountPoint);

// The patch's sources that the staging takes.
enum class UPDTStagedSources {
  kNone,          // a group update without -r
  kFirmwareTool,  // -r: sas_fw_upgrade_tool alone, copied
  kArchives,      // hda1.tgz and the side archives, moved or unpacked by UPDTMoveExtractPatch
};

// What the staging of a run does, decided once for the staging and for the
// check of the patch's entries before the boot device.
struct UPDTStagingPlan {
  bool recoveryCopy = false;  // the recovery copy under /.vorn/patch is made
  UPDTStagedSources sources = UPDTStagedSources::kNone;

  // Whether a failed recovery copy ends the run: only one that is made, on
  // a dual-head machine. Asked only where the answer counts, not with the
  // plan: the first asking reads the machine's settings and leaves its
  // marker under /tmp.
  bool RecoveryCopyFailureEndsRun() const;
};

// The plan of a run with these options. Asks whether the machine is a USB
// station (which keeps no recovery copy) only when the options call for a
// copy.
UPDTStagingPlan UPDTPlanStaging(bool group, bool smallUpdate, bool forceBackup);
