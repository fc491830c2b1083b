#include "core/string_internal.h"
#include "vlibc/str.h"

int VLIBCStrTok(const char* str, const char* sep, VLIBSzList** pList) {
  return VLIBIStrSplit(str, sep, pList, true, "string_tok");
}
