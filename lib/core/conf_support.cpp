// The settings that are a plain yes of the defaults file, read once.
#include "core/conf_internal.h"
#include "vlibc/conf.h"

using vlibc::conf::Once;

int VLIBCSupportUsbStation(void) {
  return Once(vlibc::conf::kUsbStation, [] { return VLIBCConfKeyIsYes("usbstation"); });
}
int VLIBCSupportRaid(void) {
  return Once(vlibc::conf::kRaid, [] { return VLIBCConfKeyIsYes("supportraid"); });
}
int VLIBCBlockM2Sata(void) {
  return Once(vlibc::conf::kBlockM2Sata, [] { return VLIBCConfKeyIsYes("blockm2sata"); });
}
int VLIBCRootOnIsolatedDisk(void) {
  return Once(vlibc::conf::kRootOnIsolatedDisk,
              [] { return VLIBCConfKeyIsYes("root_on_isolated_disk"); });
}
int VLIBCSupportDiskCompatibility(void) {
  return Once(vlibc::conf::kDiskCompatibility,
              [] { return VLIBCConfKeyIsYes("support_disk_compatibility"); });
}
int VLIBCSupportDiskStatusDebug(void) {
  return Once(vlibc::conf::kDiskStatusDebug,
              [] { return VLIBCConfKeyIsYes("support_disk_status_debug"); });
}
int VLIBCSupportMultipath(void) {
  return Once(vlibc::conf::kMultipath, [] { return VLIBCConfKeyIsYes("support_multipath"); });
}
int VLIBCSupportSAS(void) {
  return Once(vlibc::conf::kSas, [] { return VLIBCConfKeyIsYes("supportsas"); });
}
int VLIBCSupportVornDriveAbility(void) {
  return Once(vlibc::conf::kVornDriveAbility,
              [] { return VLIBCConfKeyIsYes("support_vorndrive_ability"); });
}
