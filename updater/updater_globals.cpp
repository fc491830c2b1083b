#include "updater/updater_globals.h"

int gblNetworkInstall = 0;
int gblEmmcBoot = 0;
char gszLanguage[8] = "enu";
char gszProgramPath[1024] = "";
char gszVolumePath[32] = "/volume1";
