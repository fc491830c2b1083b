// The kernel names of the disks on each kind of port, and the order in
// which disks are offered for a system installation.
#include <glob.h>

#include <cstring>
#include <string>
#include <vector>

#include "hw/disk/disk_internal.h"
#include "platform/sys.h"
#include "vlibc/conf.h"

namespace {

constexpr const char* kSrcGlob = "external/external_disk_path_glob_and_port_check";
constexpr const char* kSrcEnum = "external/external_disk_port_enum";
constexpr const char* kSrcInternal = "external/external_disk_port_enum_internal";
constexpr const char* kSrcM2 = "external/external_disk_port_enum_m2sata";
constexpr const char* kSrcSystem = "external/external_disk_port_enum_system_disks";
constexpr const char* kSrcEmpty = "external/external_disk_port_enum_empty";

bool Push(vlibc::SzList& list, const std::string& text) {
  return VLIBCSzListPush(list.addr(), text.c_str()) >= 0;
}

// The glob patterns of a port type; none for a type without disks.
std::vector<std::string> PortPatterns(int portType) {
  switch (portType) {
    case VORN_PORT_INTERNAL:
    case VORN_PORT_ESATA:
    case VORN_PORT_EUNIT:
    case VORN_PORT_USB:
      return {"/sys/block/sd*"};
    case VORN_PORT_BOOT:
      return {"/sys/block/vornboot"};
    case VORN_PORT_ISD:
      return {"/sys/block/isd*"};
    case VORN_PORT_M2:
      if (VLIBCBlockM2Sata() == 1) return {"/sys/block/sd*"};
      return {"/sys/block/sd*", "/sys/block/nvc*"};
    case VORN_PORT_SYSD:
      return {"/sys/block/sysd*"};
    default:
      return {};
  }
}

bool ListMissing(VLIBSzList** ppList, const char* src) {
  if (ppList && *ppList) return false;
  VXM_LOG_SRC(LOG_ERR, src, "device name list can not be NULL");
  return true;
}

}  // namespace

int VORNDiskPathGlobAndPortCheck(const VLIBSzList* pPatterns, const int* pTypes, int typeCount,
                                 VLIBSzList** ppNames) {
  if ((pTypes && typeCount < 1) || (!pTypes && typeCount > 0) || !pPatterns || !ppNames ||
      !*ppNames) {
    VXM_LOG_SRC(LOG_ERR, kSrcGlob, "Bad parameter");
    return -1;
  }
  for (int i = 0; i < pPatterns->count; ++i) {
    const char* pattern = VLIBCSzListGet(pPatterns, i);
    glob_t g{};
    const int rc = vxm::sys::glob(pattern, 0, nullptr, &g);
    if (rc == GLOB_NOMATCH) {
      globfree(&g);
      continue;
    }
    if (rc != 0) {
      if (rc == GLOB_ABORTED) VXM_LOG_SRC(LOG_ERR, kSrcGlob, "read error :%s", pattern);
      if (rc == GLOB_NOSPACE)
        VXM_LOG_SRC(LOG_ERR, kSrcGlob, "out of memory to alloc glob function when looking for:%s",
                    pattern);
      globfree(&g);
      return -1;
    }
    for (size_t k = 0; k < g.gl_pathc; ++k) {
      const char* slash = std::strrchr(g.gl_pathv[k], '/');
      if (!slash) continue;
      const char* name = slash + 1;
      const int type = VORNExternalDiskPortCheck(name);
      bool wanted = !pTypes && type != VORN_PORT_BLOCKED;
      for (int t = 0; pTypes && t < typeCount; ++t) wanted = wanted || pTypes[t] == type;
      if (wanted && VLIBCSzListPush(ppNames, name) < 0) {
        globfree(&g);
        return -1;
      }
    }
    globfree(&g);
  }
  return 0;
}

int VORNExternalDiskPortEnum(int portType, VLIBSzList** ppNames) {
  if (ListMissing(ppNames, kSrcEnum)) return -1;
  if (portType == 0) {
    VXM_LOG_SRC(LOG_ERR, kSrcEnum, "device name list can not be NULL");
    return -1;
  }
  const std::vector<std::string> wanted = PortPatterns(portType);
  if (wanted.empty()) {
    VXM_LOG_SRC(LOG_ERR, kSrcEnum, "disk port type doesn't exist");
    return -1;
  }
  vlibc::SzList patterns(1024);
  for (const auto& p : wanted)
    if (!patterns || !Push(patterns, p)) return -1;
  if (VORNDiskPathGlobAndPortCheck(patterns.get(), &portType, 1, ppNames) != 0) {
    VXM_LOG_SRC(LOG_ERR, kSrcEnum, "VORNDiskPathGlobAndPortCheck fail!");
    return -1;
  }
  VLIBCSzListSort(*ppNames, VLIBC_SZLIST_SORT_STRCMP);
  return 0;
}

int VORNExternalDiskPortEnumInternal(VLIBSzList** ppNames) {
  if (ListMissing(ppNames, kSrcInternal)) return -1;
  vlibc::SzList internal(1024);
  if (!internal || VORNExternalDiskPortEnum(VORN_PORT_INTERNAL, internal.addr()) != 0) {
    VXM_LOG_SRC(LOG_ERR, kSrcInternal, "Fail to enumerate the internal disks");
    return -1;
  }
  for (int i = 0; i < internal.count(); ++i)
    if (!std::strstr(internal[i], "nvc") && VLIBCSzListPush(ppNames, internal[i]) < 0) return -1;
  return 0;
}

int VORNExternalDiskPortEnumM2Sata(VLIBSzList** ppNames) {
  if (ListMissing(ppNames, kSrcM2)) return -1;
  vlibc::SzList patterns(1024);
  if (!patterns) return -1;
  if (VLIBCBlockM2Sata() != 1 && !Push(patterns, "/sys/block/nvc*")) return -1;
  if (VORNDiskPathGlobAndPortCheck(patterns.get(), nullptr, 0, ppNames) != 0) return -1;
  VLIBCSzListSort(*ppNames, VLIBC_SZLIST_SORT_STRCMP);
  return 0;
}

int VORNExternalDiskPortEnumEmpty(VLIBSzList** ppNames) {
  if (ListMissing(ppNames, kSrcEmpty)) return -1;
  vlibc::SzList disks(1024);
  if (!disks) {
    VXM_LOG_SRC(LOG_ERR, kSrcEmpty, "unable to allocate pDisklList");
    return -1;
  }
  vlibc::SzList patterns(1024);
  if (!patterns) {
    VXM_LOG_SRC(LOG_ERR, kSrcEmpty, "unable to allocate pListPatterns");
    return -1;
  }
  return VORNDiskPathGlobAndPortCheck(patterns.get(), nullptr, 0, ppNames);
}

int VORNExternalDiskPortEnumSystemDisks(VLIBSzList** ppNames) {
  if (ListMissing(ppNames, kSrcSystem)) return -1;
  vlibc::SzList candidates(1024);
  if (!candidates) {
    VXM_LOG_SRC(LOG_ERR, kSrcSystem, "Failed to allocate list.");
    return -1;
  }
  const int type = VLIBCRootOnIsolatedDisk() == 1 ? VORN_PORT_SYSD
                   : VLIBCSupportDualHead() == 1  ? VORN_PORT_EUNIT
                                                  : VORN_PORT_INTERNAL;
  if (VORNExternalDiskPortEnum(type, candidates.addr()) != 0) {
    VXM_LOG_SRC(LOG_ERR, kSrcSystem,
                "Fail to enumerate the disks those can be used to install system.");
    return -1;
  }
  struct Candidate {
    std::string name;
    int unit, index;
  };
  std::vector<Candidate> left;
  for (int i = 0; i < candidates.count(); ++i) {
    VORNDiskLocation loc;
    if (VORNDiskPathParse(candidates[i], &loc) != 0) {
      VXM_LOG_SRC(LOG_ERR, kSrcSystem, "Failed to compare system disks.");
      continue;
    }
    if (VLIBCSzListFind(*ppNames, candidates[i]) < 0)
      left.push_back({candidates[i], loc.unit, loc.index});
  }
  // The smallest unit first, within a unit the smallest index; equal
  // places keep the enumeration's order.
  while (!left.empty()) {
    size_t pick = 0;
    for (size_t i = 1; i < left.size(); ++i)
      if (left[i].unit < left[pick].unit ||
          (left[i].unit == left[pick].unit && left[i].index < left[pick].index))
        pick = i;
    if (VLIBCSzListPush(ppNames, left[pick].name.c_str()) < 0) {
      VXM_LOG_SRC(LOG_ERR, kSrcSystem, "Failed to push system disks.");
      VXM_LOG_SRC(LOG_ERR, kSrcSystem, "Fail to sort system disks");
      return -1;
    }
    left.erase(left.begin() + static_cast<long>(pick));
  }
  return 0;
}
