// Operations of this library that the disk code calls but that are not
// built yet. Each answers as when its unit or reading is not there; an
// entry goes when its real operation lands.
#include "hw/hw.h"

// No expansion unit is known: no position, no unit name.
int VORNEBoxDiskLookup(const char*, char*, int) { return -1; }
int VORNEBoxDiskLookupAnyUnit(const char*, char*, int) { return -1; }

