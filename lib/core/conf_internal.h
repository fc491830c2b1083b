// Caching of the platform setting getters.
#pragma once

namespace vlibc::conf {

enum Setting {
  kAliVxm,
  kUsbStation,
  kRaid,
  kDualHead,
  kBlockM2Sata,
  kVirtualPlatform,
  kRootOnIsolatedDisk,
  kDiskCompatibility,
  kDiskStatusDebug,
  kMultipath,
  kSas,
  kVornDriveAbility,
  kUart2,
  kSettingCount,
};

// The first call asks read(); every later call of the process gives that
// answer again, also when the read failed (then 0).
int Once(Setting setting, int (*read)());

// The answer of a yes/no key as marker files under /tmp keep it across
// processes: a present marker decides, else the key is read and the
// matching marker created. src names the caller in log lines.
int Marked(const char* yesMarker, const char* noMarker, const char* file, const char* key,
           const char* src);

}  // namespace vlibc::conf
