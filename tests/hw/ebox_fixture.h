// A chip of an expansion unit on the test root, and its model handle.
#pragma once

#include <gtest/gtest.h>

#include "hw/hw.h"
#include "support/ebox.h"

namespace vxm::test {

// Call through ASSERT_NO_FATAL_FAILURE.
inline void OpenChip(const TestRoot& root, const Chip& chip, VORNEBoxHandle* h) {
  EBoxSupport(root, 1);
  AddChip(root, chip);
  ASSERT_EQ(VORNEBoxHandleGet(HostDir(chip.host).c_str(), h, chip.host), 1);
}

}  // namespace vxm::test
