#include <cstdlib>

#include "hw/hw.h"

void VORNDiskSmartInfoListFree(VORNDiskSmartInfo* pList) {
  while (pList) {
    VORNDiskSmartInfo* next = pList->next;
    for (char* text :
         {pList->text0, pList->text1, pList->text2, pList->text3, pList->text4, pList->text5})
      std::free(text);
    std::free(pList);
    pList = next;
  }
}
