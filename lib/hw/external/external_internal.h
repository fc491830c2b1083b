// Control codes the power-on schedule sends.
#pragma once

namespace vxm::hw {

inline constexpr int kPowerOnEnabled = 0x5700;
inline constexpr int kPowerOnDisabled = 0x5701;

}  // namespace vxm::hw
