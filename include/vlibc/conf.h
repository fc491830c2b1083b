// Getters of the platform's yes/no settings.
#pragma once

#define VLIBC_DEFAULTS_CONF "/etc.defaults/vorninfo.conf"
#define VLIBC_LIVE_CONF "/etc/vorninfo.conf"

// 1 when the key's value in the defaults file is "yes" ignoring case, else 0 (also when it cannot
// be read); not cached, no code of its own.
int VLIBCConfKeyIsYes(const char* key);

// The getters below read a key of the defaults file once per process and answer 1 or 0 (0 also
// when it cannot be read); none sets a code of its own.

// "ali_vxm" exactly "yes".
int VLIBCIsAliVXM(void);
// "usbstation", as VLIBCConfKeyIsYes.
int VLIBCSupportUsbStation(void);
// "supportraid", as VLIBCConfKeyIsYes.
int VLIBCSupportRaid(void);
// /tmp/.dualhead or /tmp/.not.dualhead decides; else "support_dual_head" does and its marker is
// made.
int VLIBCSupportDualHead(void);
// Not cached: /tmp/.systemdr.running or /tmp/.systemdr.not.running decides; else "runsystemdr" of
// the live file does and its marker is made.
int VLIBCSystemDRRunning(void);
// "blockm2sata", as VLIBCConfKeyIsYes.
int VLIBCBlockM2Sata(void);
// "vornbios" is kvmx64, nextkvmx64 or kvmcloud.
int VLIBCIsVirtualPlatform(void);
// "root_on_isolated_disk", as VLIBCConfKeyIsYes.
int VLIBCRootOnIsolatedDisk(void);
// "support_disk_compatibility", as VLIBCConfKeyIsYes.
int VLIBCSupportDiskCompatibility(void);
// "support_disk_status_debug", as VLIBCConfKeyIsYes.
int VLIBCSupportDiskStatusDebug(void);
// "support_multipath", as VLIBCConfKeyIsYes.
int VLIBCSupportMultipath(void);
// "supportsas", as VLIBCConfKeyIsYes.
int VLIBCSupportSAS(void);
// "support_vorndrive_ability", as VLIBCConfKeyIsYes.
int VLIBCSupportVornDriveAbility(void);
// "supportuart2" exactly "yes".
int VLIBCSupportUart2(void);

// Forgets every per-process answer (tests).
void VLIBCConfResetCache(void);
