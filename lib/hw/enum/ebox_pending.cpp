// Stand-ins for the expansion-unit code that the host enumeration and the
// disk enumeration call: no unit is supported or found. The expansion-unit
// code replaces this file.
#include "hw/enum/ebox_hooks.h"

int VORNEBoxIsSupported(void) { return 0; }
int VORNScsiHostInfoFill(const char*, VORNEBoxHostInfo*) { return 0; }
VORNEBoxHostInfo* VORNEBoxHostInfoMerge(VORNEBoxHostInfo*) { return nullptr; }
void VORNEBoxHostInfoListFree(VORNEBoxHostInfo*) {}

namespace vxm::hw::ebox {

VORNEBoxHostInfo* RawHostGet(const char*) { return nullptr; }
void RawHostAppend(VORNEBoxHostInfo**, VORNEBoxHostInfo*) {}
int HostCount(const VORNEBoxHostInfo*) { return 0; }

}  // namespace vxm::hw::ebox
