// /bin/mount and /bin/umount for a test root: they edit the root's mount
// table as the real tools would edit the kernel's, and record their calls.
#pragma once

#include "support/root.h"

namespace updt_test {

// mountExit != 0: mount fails without mounting.
void StubMountTools(const vxm::test::TestRoot& root, int mountExit = 0);

}  // namespace updt_test
