// Parts of the updater that the flash planning calls back into.
#pragma once

#include "boot/patch_info.h"

// The flash table of the update and its row count.
extern UPDTPatchInfo gBootFileTable[];
extern int gBootFileTableCount;
