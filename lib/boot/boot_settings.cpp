#include "boot/boot_settings.h"

int gblGroupUpdate = 0;
char gszPatchDir[256] = "";
