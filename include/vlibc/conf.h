// Getters of the platform's yes/no settings.
#pragma once

#define VLIBC_DEFAULTS_CONF "/etc.defaults/vorninfo.conf"
#define VLIBC_LIVE_CONF "/etc/vorninfo.conf"

int VLIBCConfKeyIsYes(const char* key);
int VLIBCIsAliVXM(void);
int VLIBCSupportUsbStation(void);
int VLIBCSupportRaid(void);
int VLIBCSupportDualHead(void);
int VLIBCSystemDRRunning(void);
int VLIBCBlockM2Sata(void);
int VLIBCIsVirtualPlatform(void);
int VLIBCRootOnIsolatedDisk(void);
int VLIBCSupportDiskCompatibility(void);
int VLIBCSupportDiskStatusDebug(void);
int VLIBCSupportMultipath(void);
int VLIBCSupportSAS(void);
int VLIBCSupportVornDriveAbility(void);
int VLIBCSupportUart2(void);

// Forgets every per-process answer (tests).
void VLIBCConfResetCache(void);
