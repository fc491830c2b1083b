// Process-wide settings of the update driver, written by the entry and read
// by the phases and the boot-device code.
#pragma once

// gblGroupUpdate and gszPatchDir
#include "boot/boot_settings.h"

// 1 when the updater runs from the installation environment (no /initrd):
// the installed system is then on the system partition, not the root.
extern int gblNetworkInstall;
// The platform boots from eMMC ("support_emmc_boot").
extern int gblEmmcBoot;
// -l: language of the user texts.
extern char gszLanguage[8];
// -p: the program's own first command-line word.
extern char gszProgramPath[1024];
// The volume that holds the patch and receives the staged files.
extern char gszVolumePath[32];
