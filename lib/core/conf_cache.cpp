#include <syslog.h>

#include <array>

#include "core/conf_internal.h"
#include "platform/log.h"
#include "vlibc/conf.h"
#include "vlibc/file.h"

namespace vlibc::conf {
namespace {

constexpr std::array<int, kSettingCount> Unread() {
  std::array<int, kSettingCount> a{};
  a.fill(-1);
  return a;
}

// -1: not read yet. Plain statics: concurrent first calls store the same.
std::array<int, kSettingCount> gCache = Unread();

}  // namespace

int Once(Setting setting, int (*read)()) {
  int& answer = gCache[setting];
  if (answer < 0) answer = read() == 1 ? 1 : 0;
  return answer;
}

int Marked(const char* yesMarker, const char* noMarker, const char* file, const char* key,
           const char* src) {
  if (VLIBCFileIsFile(yesMarker)) return 1;
  if (VLIBCFileIsFile(noMarker)) return 0;
  const int yes = VLIBCFileCheckKeyValue(file, key, "yes", 0) == 1 ? 1 : 0;
  const char* marker = yes ? yesMarker : noMarker;
  if (VLIBCFileTouch(marker) != 0) VXM_LOG_AT(src, "Failed to touch '%s'", marker);
  return yes;
}

}  // namespace vlibc::conf

void VLIBCConfResetCache(void) { vlibc::conf::gCache = vlibc::conf::Unread(); }
