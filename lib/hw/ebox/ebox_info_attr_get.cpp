// The chip's vorn_pm_info attributes, its error-processing state and what
// the model table says of its model.
#include <cstring>

#include "hw/ebox/ebox_internal.h"
#include "vlibc/file.h"

namespace vxm::ebox {
namespace {

constexpr const char* kSrcReader = "ebox/ebox_info_attr_get";
constexpr const char* kSrcErrorProcess = "ebox/ebox_host_info_error_process_get";
constexpr const char* kSrc9705Unique = "ebox/ebox_9705_unique_get";

int Reader(VORNEBoxHandle* h, const char* key, char* buf, int size, int least) {
  if (!h || !buf || size < least) return 0;
  return VORNEBoxInfoAttrGet(key, h->szInfoPath, buf, size) ? 1 : 0;
}

const char* ModelName(Family family, VORNEBoxHandle* h) {
  char unique[kAttrSize];
  if (!VORNEBoxHostInfoDeviceUniqueGet(h, unique, sizeof unique)) return nullptr;
  const Model* m = FindModel(family, unique);
  return m ? m->name : kUnknown;
}

struct Count {
  const char* name;
  int n;
};

constexpr Count kDisks[] = {
    {"Vornimax-Gorsa", 5},  {"Vornimax-Calvo", 5},  {"Vornimax-Fennick", 5}, {"Vornimax-Umbel", 5},
    {"Vornimax-Brenna", 4}, {"Vornimax-Amsel", 4},  {"Vornimax-Nissa", 4},   {"Vornimax-Morvel", 4},
    {"Vornimax-Velko", 4},  {"Vornimax-Kessa", 3},  {"Vornimax-Halvet", 3},  {"Vornimax-Ilmar", 3},
    {"Vornimax-Ostra", 3},  {"Vornimax-Quista", 3}, {"Vornimax-Pelko", 3},   {"Vornimax-Sundal", 3},
    {"Vornimax-Tivra", 3},  {"Vornimax-Wenna", 3},  {"Vornimax-Yarrin", 3},  {"Vornimax-Lunto", 2},
};

constexpr Count kFans[] = {
    {"Vornimax-Gorsa", 1},  {"Vornimax-Calvo", 1},  {"Vornimax-Lunto", 1},  {"Vornimax-Fennick", 2},
    {"Vornimax-Tivra", 2},  {"Vornimax-Umbel", 2},  {"Vornimax-Wenna", 2},  {"Vornimax-Yarrin", 2},
    {"Vornimax-Brenna", 1}, {"Vornimax-Amsel", 1},  {"Vornimax-Kessa", 4},  {"Vornimax-Ilmar", 4},
    {"Vornimax-Halvet", 4}, {"Vornimax-Ostra", 4},  {"Vornimax-Pelko", 4},  {"Vornimax-Nissa", 3},
    {"Vornimax-Quista", 3}, {"Vornimax-Sundal", 3}, {"Vornimax-Morvel", 3}, {"Vornimax-Velko", 3},
};

template <size_t N>
int ModelCount(VORNEBoxHandle* h, const Count (&table)[N]) {
  if (!h || ErrorCheck(h) != Check::kGo || !h->UniqueGet) return -1;
  const char* name = h->UniqueGet(h);
  if (!name || !*name) return -1;
  for (const auto& row : table)
    if (LeadingPart(name, row.name)) return row.n;
  return -1;
}

}  // namespace

bool InfoAttr(VORNEBoxHandle* h, const char* key, char (&buf)[kAttrSize]) {
  std::memset(buf, 0, sizeof buf);
  return VORNEBoxInfoAttrGet(key, h->szInfoPath, buf, sizeof buf);
}

bool ReadGpioValue(VORNEBoxHandle* h, uint32_t* value) {
  char text[kAttrSize] = {};
  if (VLIBCFileGetKeyValue(h->szGpioPath, "gpio", text, sizeof text, 0) <= 0) return false;
  *value = static_cast<uint32_t>(std::strtoul(text, nullptr, 16));
  return true;
}

}  // namespace vxm::ebox

using namespace vxm::ebox;

int VORNEBoxInfoAttrGet(const char* key, const char* path, char* buf, int size) {
  return VLIBCFileGetKeyValue(path, key, buf, size, 0) > 0;
}

int VORNEBoxDeviceIdGet(VORNEBoxHandle* h, char* buf, int size) {
  return Reader(h, "deviceid", buf, size, 32);
}

int VORNEBoxVendorIdGet(VORNEBoxHandle* h, char* buf, int size) {
  return Reader(h, "vendorid", buf, size, 1);
}

int VORNEBoxHostInfoDeviceEmidGet(VORNEBoxHandle* h, char* buf, int size) {
  if (!h || !buf || size < 32) return 0;
  if (Reader(h, "EMID", buf, size, 32)) return 1;
  VXM_LOG_AT(kSrcReader, "Failed to get EMID of host %u", static_cast<unsigned>(h->unit));
  return 0;
}

int VORNEBoxHostInfoDeviceUniqueGet(VORNEBoxHandle* h, char* buf, int size) {
  if (!h || !buf || size < 32) return 0;
  if (Reader(h, "Unique", buf, size, 32)) return 1;
  VXM_LOG_AT(kSrcReader, "Failed to get Unique of host %u", static_cast<unsigned>(h->unit));
  return 0;
}

int VORNEBoxDeviceListGet(VORNEBoxHandle* h, char* buf, int size) {
  return Reader(h, "vorn_device_list", buf, size, 512);
}

int VORNEBoxPortNoGet(VORNEBoxHandle* h, char* buf, int size) {
  return Reader(h, "port_no", buf, size, 32);
}

int VORNEBoxSataHostGet(VORNEBoxHandle* h, char* buf, int size) {
  return Reader(h, "sata_host", buf, size, 32);
}

int VORNEBoxHasDeviceList(VORNEBoxHandle* h) {
  if (!h) return 0;
  char list[512] = {};
  return VORNEBoxDeviceListGet(h, list, sizeof list) && list[0] != '\0';
}

int VORNEBoxHostInfoErrorProcessGet(VORNEBoxHandle* h, int* inError) {
  if (!h || !inError) return 0;
  *inError = 0;
  char value[256] = {};
  if (!VORNEBoxInfoAttrGet("error_handle", h->szInfoPath, value, sizeof value)) return 0;
  if (std::strncmp(value, "no", 2) == 0) return 1;
  if (std::strncmp(value, "yes", 3) == 0) {
    *inError = 1;
    return 1;
  }
  VXM_LOG_AT(kSrcErrorProcess, "value of [%s] is [%s]. Not right", "error_handle", value);
  return 0;
}

const char* VORNEBox3xxxUniqueGet(VORNEBoxHandle* h) {
  const char* name = h ? ModelName(Family::k3xxx, h) : nullptr;
  return name ? name : kUnknown;
}

const char* VORNEBox9705UniqueGet(VORNEBoxHandle* h) {
  if (!h) {
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, kSrc9705Unique);
    return kUnknown;
  }
  const char* name = ModelName(Family::k9705, h);
  if (!name) {
    VLIBCErrSet(VLIBC_ERR_CHILD, kSrc9705Unique);
    return kUnknown;
  }
  return name;
}

int VORNEBoxMaxDiskGet(VORNEBoxHandle* h) { return ModelCount(h, kDisks); }

int VORNEBoxFanCountGet(VORNEBoxHandle* h) { return ModelCount(h, kFans); }
