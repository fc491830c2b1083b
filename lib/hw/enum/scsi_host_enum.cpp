// The SCSI hosts that carry expansion units, one merged record per unit.
#include <dirent.h>
#include <fnmatch.h>

#include <algorithm>
#include <string>
#include <vector>

#include "hw/enum/ebox_hooks.h"
#include "platform/io.h"
#include "platform/sys.h"

int VORNScsiHostEnum(VORNEBoxHostInfo** ppList) {
  if (!ppList) return -1;
  std::vector<std::string> entries;
  {
    vxm::UniqueDir dir(vxm::sys::opendir("/sys/class/scsi_host/"));
    if (!dir) return -1;
    while (const dirent* e = ::readdir(dir.get())) entries.emplace_back(e->d_name);
  }
  std::sort(entries.begin(), entries.end());
  VORNEBoxHostInfo* raw = nullptr;
  for (const auto& entry : entries) {
    if (::fnmatch("host*", entry.c_str(), 0) != 0) continue;
    if (VORNEBoxHostInfo* record = vxm::hw::ebox::RawHostGet(entry.c_str()))
      vxm::hw::ebox::RawHostAppend(&raw, record);
  }
  VORNEBoxHostInfo* merged = VORNEBoxHostInfoMerge(raw);
  if (!merged) {
    *ppList = raw;
    return 0;
  }
  VORNEBoxHostInfoListFree(raw);
  *ppList = merged;
  return vxm::hw::ebox::HostCount(merged);
}
