// Storage hardware interface.
#pragma once

// The block device of the system partition ("/dev/md0", "/dev/sda1" or
// "/dev/sda5"); 0, or -1 when the buffer is missing or too small.
int VORNDiskSysDevicePathGet(char* szDevPath, int length);
