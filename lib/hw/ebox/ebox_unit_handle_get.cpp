// Unit handles: one handle for a unit of one or more chips; most slots
// forward to the first chip's handle.
#include <cstdlib>
#include <cstring>

#include "hw/ebox/ebox_internal.h"

namespace {

using namespace vxm::ebox;

constexpr const char* kSrc = "ebox/ebox_unit_handle_get";
constexpr const char* kSrcPsuBuzzer = "ebox/ebox_unit_psu_buzzer_mute";
constexpr const char* kSrcPsu = "ebox/ebox_unit_redundant_power_stat_get";
constexpr const char* kSrcPowerBtnSet = "ebox/ebox_unit_power_btn_disable_set";
constexpr const char* kSrcPowerBtn = "ebox/ebox_unit_is_power_btn_disabled";
constexpr const char* kSrcSwitch = "ebox/ebox_unit_switch_mode_get";
constexpr const char* kSrcDeepSleep = "ebox/ebox_unit_deep_sleep_led_ctl";
constexpr const char* kSrcSupport = "ebox/ebox_unit_is_support_power_btn_disable";

// Calls the first chip's slot, or gives `none` when there is nothing to call.
template <auto Slot, typename R, typename... Args>
R Forward(VORNEBoxHandle* u, R none, Args... args) {
  VORNEBoxHandle* first = u ? u->next : nullptr;
  if (!first || !(first->*Slot)) return none;
  return (first->*Slot)(first, args...);
}

void FillUnitSlots(VORNEBoxHandle* u) {
  u->GpioAddrGet = VORNEBoxUnitGpioAddrGet;
  u->ReadGpio = VORNEBoxUnitReadGpio;
  u->WriteGpio = VORNEBoxUnitWriteGpio;
  u->IsPowerOn = VORNEBoxUnitIsPowerOn;
  u->WhichFanErr = VORNEBoxUnitWhichFanErr;
  u->FanSpeedGet = VORNEBoxUnitFanSpeedGet;
  u->UniqueGet = VORNEBoxUnitUniqueGet;
  u->PowerControl = VORNEBoxUnitPowerControl;
  u->LedRaidReadyControl = VORNEBoxUnitLedRaidReadyControl;
  u->LedDiskStatusControl = VORNEBoxUnitLedDiskStatusControl;
  u->LedDiskStatusAllControl = VORNEBoxUnitLedDiskStatusAllControl;
  u->FanControl = VORNEBoxUnitFanControl;
  u->VendorIdGet = VORNEBoxVendorIdGet;
  u->DeviceIdGet = VORNEBoxDeviceIdGet;
  u->RedundantPowerStatGet = VORNEBoxUnitRedundantPowerStatGet;
  u->DiskPathGet = VORNEBoxUnitDiskPathGet;
  u->ErrorProcessGet = VORNEBoxUnitErrorProcessGet;
  u->HasDeviceList = VORNEBoxHasDeviceList;
  u->MaxDiskGet = VORNEBoxUnitDiskCountGet;
  u->FanCountGet = VORNEBoxUnitFanCountGet;
  u->Wait = VORNEBoxUnitWait;
  u->Signal = VORNEBoxUnitSignal;
  u->PsuBuzzerMute = VORNEBoxUnitPsuBuzzerMute;
  u->PowerBtnDisableSet = VORNEBoxUnitPowerBtnDisableSet;
  u->IsPowerBtnDisabled = VORNEBoxUnitIsPowerBtnDisabled;
  u->IsSupportPowerBtnDisable = VORNEBoxUnitIsSupportPowerBtnDisable;
  u->SwitchModeGet = VORNEBoxUnitSwitchModeGet;
  u->DeepSleepLedCtl = VORNEBoxUnitDeepSleepLedCtl;
  u->LedDiskLight = VORNEBoxUnitLedDiskLight;
}

}  // namespace

int VORNEBoxUnitHandleGet(const char* dir, VORNEBoxHandle* u, int unit) {
  if (!dir || !u) return 0;
  std::memset(u, 0, sizeof *u);
  char info[4096];
  const int n = std::snprintf(info, sizeof info, "%s%s", dir, kInfoFile);
  if (n < 0 || static_cast<size_t>(n) >= sizeof info) return 0;
  char deviceId[kAttrSize];
  if (!VORNEBoxInfoAttrGet("deviceid", info, deviceId, sizeof deviceId)) return 0;
  if (!VORNEBoxIs3xxxFamily(deviceId) && !VORNEBoxIs9705Family(deviceId)) return 0;
  FillUnitSlots(u);
  if (!SetCommonMembers(u, dir, unit, kSrc, __LINE__)) return 0;
  u->next = static_cast<VORNEBoxHandle*>(std::calloc(1, sizeof(VORNEBoxHandle)));
  return u->next ? 1 : 0;
}

uint32_t VORNEBoxUnitGpioAddrGet(VORNEBoxHandle* u, int reg) {
  return Forward<&VORNEBoxHandle::GpioAddrGet>(u, static_cast<uint32_t>(reg), reg);
}

int VORNEBoxUnitReadGpio(VORNEBoxHandle* u, int reg, uint32_t* value) {
  return Forward<&VORNEBoxHandle::ReadGpio>(u, 0, reg, value);
}

int VORNEBoxUnitWriteGpio(VORNEBoxHandle* u, uint32_t value) {
  return Forward<&VORNEBoxHandle::WriteGpio>(u, 0, value);
}

int VORNEBoxUnitIsPowerOn(VORNEBoxHandle* u, uint32_t* input) {
  return Forward<&VORNEBoxHandle::IsPowerOn>(u, -1, input);
}

int VORNEBoxUnitWhichFanErr(VORNEBoxHandle* u, uint32_t* input) {
  return Forward<&VORNEBoxHandle::WhichFanErr>(u, -1, input);
}

int VORNEBoxUnitFanSpeedGet(VORNEBoxHandle* u) {
  return Forward<&VORNEBoxHandle::FanSpeedGet>(u, 1);
}

const char* VORNEBoxUnitUniqueGet(VORNEBoxHandle* u) {
  return Forward<&VORNEBoxHandle::UniqueGet>(u, static_cast<const char*>(kUnknown));
}

int VORNEBoxUnitPowerControl(VORNEBoxHandle* u, int on) {
  return Forward<&VORNEBoxHandle::PowerControl>(u, 0, on);
}

int VORNEBoxUnitLedRaidReadyControl(VORNEBoxHandle* u, int mode) {
  return Forward<&VORNEBoxHandle::LedRaidReadyControl>(u, 0, mode);
}

int VORNEBoxUnitFanControl(VORNEBoxHandle* u, int level) {
  return Forward<&VORNEBoxHandle::FanControl>(u, 0, level);
}

int VORNEBoxUnitFanCountGet(VORNEBoxHandle* u) {
  return Forward<&VORNEBoxHandle::FanCountGet>(u, -1);
}

int VORNEBoxUnitRedundantPowerStatGet(VORNEBoxHandle* u, uint32_t* flags) {
  if (!u || !flags) {
    VXM_LOG_AT(kSrcPsu, "Wrong parameter");
    return -1;
  }
  if (!u->next) return -1;
  return Forward<&VORNEBoxHandle::RedundantPowerStatGet>(u, 0, flags);
}

int VORNEBoxUnitPsuBuzzerMute(VORNEBoxHandle* u) {
  if (!u) VXM_LOG_AT(kSrcPsuBuzzer, "Wrong parameter");
  return Forward<&VORNEBoxHandle::PsuBuzzerMute>(u, -1);
}

int VORNEBoxUnitPowerBtnDisableSet(VORNEBoxHandle* u, int disable) {
  if (!u) VLIBCErrSet(VLIBC_ERR_BAD_PARAM, kSrcPowerBtnSet);
  return Forward<&VORNEBoxHandle::PowerBtnDisableSet>(u, 0, disable);
}

int VORNEBoxUnitIsPowerBtnDisabled(VORNEBoxHandle* u) {
  if (!u) VLIBCErrSet(VLIBC_ERR_BAD_PARAM, kSrcPowerBtn);
  return Forward<&VORNEBoxHandle::IsPowerBtnDisabled>(u, 0);
}

int VORNEBoxUnitSwitchModeGet(VORNEBoxHandle* u) {
  if (!u) VLIBCErrSet(VLIBC_ERR_BAD_PARAM, kSrcSwitch);
  return Forward<&VORNEBoxHandle::SwitchModeGet>(u, -1);
}

int VORNEBoxUnitDeepSleepLedCtl(VORNEBoxHandle* u, int on) {
  if (!u) {
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, kSrcDeepSleep);
    return 0;
  }
  return Forward<&VORNEBoxHandle::DeepSleepLedCtl>(u, 1, on);
}

int VORNEBoxUnitIsSupportPowerBtnDisable(VORNEBoxHandle* u) {
  if (!u) {
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, kSrcSupport);
    return -1;
  }
  if (!u->next) return -1;
  return u->next->IsPowerBtnDisabled ? 1 : 0;
}
