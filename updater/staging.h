// Staging of the patch archives on the volume, and the mount helpers of
// the system partition.
#pragma once

#include "updater/version.h"

int UPDTMoveExtractPatch(const UPDTPatchVersion* patch, int extract);
void UPDTCleanUpgradeFiles(void);
int UPDTMountRootPartition(const char* device);
int UPDTUmount(const char* mountPoint);
