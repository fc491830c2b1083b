// What the host enumeration needs from the expansion-unit code, which owns
// the host record. Until that code lands, ebox_pending.cpp stands in and
// knows no unit; the expansion-unit code replaces that file.
#pragma once

#include "hw/hw.h"

namespace vxm::hw::ebox {

// A zero-filled raw record for the host entry ("host3") that
// VORNScsiHostInfoFill kept, else nullptr (freed again).
VORNEBoxHostInfo* RawHostGet(const char* entry);
// Links the record at the end of the list.
void RawHostAppend(VORNEBoxHostInfo** list, VORNEBoxHostInfo* record);
// Number of records of a list.
int HostCount(const VORNEBoxHostInfo* list);

}  // namespace vxm::hw::ebox
