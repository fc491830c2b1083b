#include <unicode/ucol.h>

#include "core/unicode_internal.h"
#include "vlibc/errstate.h"
#include "vlibc/str.h"

int VLIBCUnicodeUTF8StrCaseCmp(const char* a, const char* b) {
  if (!a || !b) {
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, "unicode_strcasecmp");
    return -2;
  }
  UCollator* collator = VLIBCUnicodeOpenCollator();
  if (!collator) return -2;
  VLIBIUnicodeBuffer upperA, upperB;
  if (!VLIBIUnicodeUpperFromUTF8(a, &upperA, "unicode_strcasecmp") ||
      !VLIBIUnicodeUpperFromUTF8(b, &upperB, "unicode_strcasecmp")) {
    return -2;
  }
  switch (ucol_strcoll(collator, upperA.data, upperA.length, upperB.data, upperB.length)) {
    case UCOL_LESS:
      return -1;
    case UCOL_GREATER:
      return 1;
    default:
      return 0;
  }
}
