// Writing and rolling back the MSys boot-flash layout (boot/msys.h): the
// rows of gBootFileTable as planned by UPDTMSysInitPatchInfo, the images
// copied with dd, the partitions' saved copies in the patch's backup folder.
#pragma once

// Writes the marked partitions; when an image outgrows its partition the
// device is re-partitioned first, *repartitioned set to 1 and every
// partition rewritten. 0 or -1.
int UPDTMSysDoPatch(void* records, int count, int* repartitioned);
// Writes every partition back from its saved copy, restoring the sizes of
// the records first when the device was re-partitioned. 0 or -1.
int UPDTMSysRollBack(void* records, int count, int repartitioned);
