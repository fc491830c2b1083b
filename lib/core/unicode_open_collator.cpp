#include <unicode/ucol.h>

#include <mutex>

#include "vlibc/errstate.h"
#include "vlibc/str.h"

// Opened once and kept for the process: every case-insensitive comparison
// needs it.
UCollator* VLIBCUnicodeOpenCollator(void) {
  static std::mutex mutex;
  static UCollator* collator = nullptr;
  std::lock_guard<std::mutex> lock(mutex);
  if (!collator) {
    UErrorCode status = U_ZERO_ERROR;
    UCollator* c = ucol_open("", &status);
    if (U_FAILURE(status)) {
      if (c) ucol_close(c);
      VLIBCErrSet(VLIBC_ERR_OPEN, "unicode_open_collator");
      return nullptr;
    }
    collator = c;
  }
  return collator;
}
