// Analysis of the patch before anything changes: space, upgrade path,
// model identifier, package room.
#pragma once

#include "updater/version.h"

// 0 when the patch may be applied, else an error number; fills patch.
int CheckPackageSize(int networkInstall, UPDTPatchVersion* patch);
