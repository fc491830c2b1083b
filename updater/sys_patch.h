// The files of the system patch that the recovery copy holds.
#pragma once

// One name per 256-byte slot of `names` (`size` bytes in all); *count gets
// the number listed. 0; -1 bad argument; -5 no directory; -7 too many.
int UPDTGetSysPatchFileNames(const char* dir, char* names, int size, int* count);
