// Operations of the boot and hardware libraries that the driver calls.
#pragma once

#include "boot/boot_lock.h"
#include "hw/hw.h"
