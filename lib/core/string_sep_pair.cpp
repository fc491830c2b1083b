#include <cstring>

#include "core/string_internal.h"
#include "vlibc/errstate.h"
#include "vlibc/str.h"

int VLIBCStrSepPair(const char* line, VLIBSzList** pList) {
  if (!line || !pList || !*pList) {
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, "string_sep_pair");
    return -1;
  }
  VLIBIStrCopy copy(strdup(line), &std::free);
  if (!copy) {
    VLIBCErrSet(VLIBC_ERR_OUT_OF_MEMORY, "string_sep_pair");
    return -1;
  }
  char* key = copy.get();
  char* value = std::strchr(key, '=');
  if (!value) {
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, "string_sep_pair");
    return -1;
  }
  *value++ = '\0';
  if (VLIBCStrTrimSpace(key, nullptr) <= 0) {
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, "string_sep_pair");
    return -1;
  }
  if (VLIBCSzListPush(pList, key) < 0) return -1;
  VLIBCStrTrimSpace(value, nullptr);
  if (VLIBCSzListPush(pList, value) < 0) return -1;
  return 0;
}
