// Model handles: presence of a chip, its family and model, the slots that
// its family and model offer.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "hw/ebox/ebox_internal.h"

namespace vxm::ebox {
namespace {

constexpr const char* kSrc = "ebox/ebox_handle_get";

bool Named(const Model* m, std::initializer_list<const char*> codes) {
  if (!m) return false;
  for (const char* c : codes)
    if (std::strcmp(m->code, c) == 0) return true;
  return false;
}

void Fill3xxx(VORNEBoxHandle* h, const Model* m, bool first) {
  h->GpioAddrGet = VORNEBox3xxxGpioAddrGet;
  h->ReadGpio = VORNEBox3xxxReadGpio;
  h->WriteGpio = VORNEBox3xxxWriteGpio;
  h->IsPowerOn = VORNEBox3xxxIsPowerOn;
  h->UniqueGet = VORNEBox3xxxUniqueGet;
  h->LedDiskStatusControl = VORNEBox3xxxLedDiskStatusControl;
  h->LedDiskStatusAllControl = VORNEBox3xxxLedDiskStatusAllControl;
  if (!first) return;
  h->WhichFanErr = Named(m, {"Fennick", "Halvet", "Ilmar", "Kessa", "Morvel"})
                       ? VORNEBox3xxxWhichFanErr
                       : VORNEBox3xxxSingleFanErrGet;
  h->FanSpeedGet = VORNEBox3xxxFanSpeedGet;
  h->PowerControl = VORNEBox3xxxPowerControl;
  h->LedRaidReadyControl = VORNEBox3xxxLedRaidReadyControl;
  h->FanControl = VORNEBox3xxxFanControl;
  h->FanCountGet = VORNEBoxFanCountGet;
  if (Named(m, {"Ilmar"})) {
    h->RedundantPowerStatGet = VORNEBox3xxxRedundantPowerStatGet;
    h->PsuBuzzerMute = VORNEBox3xxxPsuBuzzerMute;
  }
  if (Named(m, {"Fennick", "Lunto", "Morvel"})) {
    h->PowerBtnDisableSet = VORNEBox3826PowerBtnDisableSet;
    h->IsPowerBtnDisabled = VORNEBox3826IsPowerBtnDisabled;
    h->SwitchModeGet = VORNEBox3826SwitchModeGet;
  }
}

void Fill9705(VORNEBoxHandle* h, const Model* m, bool first) {
  h->GpioAddrGet = VORNEBox9705GpioAddrGet;
  h->ReadGpio = VORNEBox9705ReadGpio;
  h->WriteGpio = VORNEBox9705WriteGpio;
  h->IsPowerOn = VORNEBox9705IsPowerOn;
  h->UniqueGet = VORNEBox9705UniqueGet;
  h->LedDiskStatusControl = VORNEBox9705LedDiskStatusControl;
  h->LedDiskStatusAllControl = VORNEBox9705LedDiskStatusAllControl;
  h->LedDiskLight = VORNEBox9705LedDiskLight;
  if (!first) return;
  h->WhichFanErr = VORNEBox9705WhichFanErr;
  h->FanSpeedGet = VORNEBox9705FanSpeedGet;
  h->PowerControl = VORNEBox9705PowerControl;
  h->LedRaidReadyControl = VORNEBox9705LedRaidReadyControl;
  h->FanControl = VORNEBox9705FanControl;
  h->FanCountGet = VORNEBoxFanCountGet;
  if (Named(m, {"Pelko", "Sundal"})) {
    h->RedundantPowerStatGet = VORNEBox9705RedundantPowerStatGet;
    h->PsuBuzzerMute = VORNEBox9705PsuBuzzerMute;
  }
  h->PowerBtnDisableSet = VORNEBox9705PowerBtnDisableSet;
  h->IsPowerBtnDisabled = VORNEBox9705IsPowerBtnDisabled;
  h->SwitchModeGet = VORNEBox9705SwitchModeGet;
  h->DeepSleepLedCtl = VORNEBox9705DeepSleepLedCtl;
}

// "%s%s" of the host directory and an attribute name, refused when cut.
bool JoinPath(char (&out)[4096], const char* dir, const char* file) {
  const int n = std::snprintf(out, sizeof out, "%s%s", dir, file);
  return n >= 0 && static_cast<size_t>(n) < sizeof out;
}

}  // namespace

void FillModelSlots(VORNEBoxHandle* h, Family family, const char* emid, const char* code) {
  const Model* m = FindModel(family, code);
  const bool first = std::strcmp(emid, "0") == 0;
  // Further chips of models that have none get no slots at all.
  if (!first && !(m && m->furtherChips)) return;
  if (family == Family::k3xxx)
    Fill3xxx(h, m, first);
  else
    Fill9705(h, m, first);
  h->VendorIdGet = VORNEBoxVendorIdGet;
  h->DeviceIdGet = VORNEBoxDeviceIdGet;
  h->DiskPathGet = VORNEBoxDeviceListGet;
  h->ErrorProcessGet = VORNEBoxHostInfoErrorProcessGet;
  h->HasDeviceList = VORNEBoxHasDeviceList;
  h->MaxDiskGet = VORNEBoxMaxDiskGet;
  h->Wait = VORNEBox3xxxWait;
  h->Signal = VORNEBox3xxxSignal;
}

// Paths, unit number and lock of a handle whose slots are filled.
bool SetCommonMembers(VORNEBoxHandle* h, const char* dir, int unit, const char* src, int line) {
  if (!JoinPath(h->szGpioPath, dir, kGpioFile) || !JoinPath(h->szInfoPath, dir, kInfoFile))
    return false;
  h->unit = unit;
  h->Semid = -1;
  int semid = -1;
  if (VORNEBox3xxxSemGet(h, &semid))
    h->Semid = semid;
  else
    VXM_LOG_SRC_LINE(LOG_ERR, src, line, "init public member Semid fail\n");
  return true;
}

}  // namespace vxm::ebox

using namespace vxm::ebox;

bool VORNEBoxIs3xxxFamily(const char* id) {
  return id && (std::strstr(id, "3726") || std::strstr(id, "3826"));
}

bool VORNEBoxIs9705Family(const char* id) { return id && std::strstr(id, "9705"); }

bool VORNEBoxIsPresent(const char* dir) {
  if (!dir || VORNEBoxIsSupported() != 1) return false;
  char info[4096];
  if (!JoinPath(info, dir, kInfoFile)) return false;
  char list[512] = {};
  return VORNEBoxInfoAttrGet("vorn_device_list", info, list, sizeof list) && list[0] != '\0';
}

int VORNEBoxHandleGet(const char* dir, VORNEBoxHandle* h, int unit) {
  if (!dir || !h || !VORNEBoxIsPresent(dir)) return 0;
  std::memset(h, 0, sizeof *h);
  char info[4096];
  if (!JoinPath(info, dir, kInfoFile)) return 0;
  char deviceId[kAttrSize], emid[kAttrSize], unique[kAttrSize];
  if (!VORNEBoxInfoAttrGet("deviceid", info, deviceId, sizeof deviceId) ||
      !VORNEBoxInfoAttrGet("EMID", info, emid, sizeof emid) ||
      !VORNEBoxInfoAttrGet("Unique", info, unique, sizeof unique))
    return 0;
  Family family;
  if (VORNEBoxIs3xxxFamily(deviceId))
    family = Family::k3xxx;
  else if (VORNEBoxIs9705Family(deviceId))
    family = Family::k9705;
  else
    return 0;
  FillModelSlots(h, family, emid, unique);
  return SetCommonMembers(h, dir, unit, kSrc, __LINE__) ? 1 : 0;
}

VORNEBoxHandle* VORNEBoxHandleFree(VORNEBoxHandle* h) {
  while (h) {
    VORNEBoxHandle* next = h->next;
    std::free(h);
    h = next;
  }
  return nullptr;
}
