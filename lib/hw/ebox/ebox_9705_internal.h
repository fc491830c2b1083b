// The 9705 operations' common preamble and register change.
#pragma once

#include <optional>

#include "hw/ebox/ebox_internal.h"

namespace vxm::ebox {

struct Preamble {
  int failure;  // result for a null handle or a failed check
  int inError;  // result during error processing
  int code;     // error code of a failed check; 0 for none
};

// The null-handle and error-processing steps: a value to return at once,
// or nothing to go on.
std::optional<int> Run9705Preamble(VORNEBoxHandle* h, const Preamble& p, const char* src, int line);

// Data bits of the control word.
inline constexpr uint32_t k9705Data = 0xFF;
inline constexpr int k9705LedRegister = 17;
inline constexpr int k9705ControlRegister = 20;

// The select of a register, or nothing (error state set) when the handle
// has no select or the register is not the chip's.
std::optional<uint32_t> Select9705(VORNEBoxHandle* h, int reg, const char* src, int line);

}  // namespace vxm::ebox
