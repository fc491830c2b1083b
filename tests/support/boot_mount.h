// A boot partition that refuses its mounts on cue. While refusals are
// armed the device file names a file system that no mount tries, so each
// mount fails with EINVAL. A /bin/mkdir stub keeps the count: the boot
// mount makes its mount point before every try.
#pragma once

#include <string>
#include <string_view>

#include "support/root.h"

namespace vxm::test {

// Puts the stub at /bin/mkdir (the host's mkdir behind it) for `device`
// mounted on `mountPoint`; nothing is refused until armed.
void RefuseMountsOnCue(const TestRoot& root, std::string_view device, std::string_view mountPoint);
// Shell text that arms the next `times` refusals (-1: every mount until
// HealMounts), for a stub that stands for the fault which breaks the
// device.
std::string ArmMountRefusals(int times);
// Disarms and gives the device file its own line back.
void HealMounts(const TestRoot& root);

}  // namespace vxm::test
