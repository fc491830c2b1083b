#include <cstring>

#include "core/string_internal.h"
#include "vlibc/errstate.h"
#include "vlibc/str.h"

int VLIBIStrSplit(const char* str, const char* sep, VLIBSzList** pList, bool skipEmpty,
                  const char* source) {
  if (!str || !sep || !pList || !*pList) {
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, source);
    return -1;
  }
  VLIBIStrCopy copy(strdup(str), &std::free);
  if (!copy) {
    VLIBCErrSet(VLIBC_ERR_OUT_OF_MEMORY, source);
    return -1;
  }
  int pushed = 0;
  char* cursor = copy.get();
  while (char* token = skipEmpty ? VLIBCStrSepNonEmpty(&cursor, sep) : strsep(&cursor, sep)) {
    if (VLIBCSzListPush(pList, token) < 0) return -1;
    ++pushed;
  }
  return pushed;
}

char* VLIBCStrSepNonEmpty(char** cursor, const char* sep) {
  if (!cursor || !sep) return nullptr;
  char* token;
  while ((token = strsep(cursor, sep)) && !*token) {
  }
  return token;
}

int VLIBCStrSep(const char* str, const char* sep, VLIBSzList** pList) {
  return VLIBIStrSplit(str, sep, pList, false, "string_sep");
}
