// Pieces the SMART readers share; not part of the library's face.
#pragma once

#include <scsi/sg.h>

#include <cstdint>

#include "hw/disk/disk_internal.h"

// "%s(%d) " with the reader's function name and the line.
#define SMART_FUNC_LOG(func, fmt, ...) \
  vxm::log::Syslog(LOG_ERR, "%s(%d) " fmt, (func), __LINE__, ##__VA_ARGS__)

namespace vxm::hw {

// Whether a finished SG_IO request succeeded on the device: good status,
// or a check condition whose sense says no error (recovered, or the ATA
// registers a pass-through returns) and whose ATA status shows none.
bool ScsiCommandOk(const sg_io_hdr_t& h, const uint8_t* sense);

}  // namespace vxm::hw
