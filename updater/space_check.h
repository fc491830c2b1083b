// Analysis of the patch before anything changes: space, upgrade path,
// model identifier, package room.
#pragma once

#include "updater/version.h"

// 0 when the patch may be applied, else an error number; fills patch.
int CheckPackageSize(int networkInstall, UPDTPatchVersion* patch);
// The package-room rule alone (free KiB on an internal volume above twice
// packageextractsize), its log lines under `name`; with `message` a
// refusal also leaves its text in the message file. 0 or 16.
int UPDTPackageRoom(const UPDTPatchVersion& patch, const char* name, bool message);
