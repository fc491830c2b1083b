#include "vlibc/errstate.h"
#include "vlibc/file.h"

namespace {
constexpr char kSrc[] = "file_check_format";
}  // namespace

// A line format is "%s", later '=', later "%s", later "\n". It is filled
// with exactly a key and a value, so any other conversion ("%d", a third
// "%s", a "%s" out of place) is refused; "%%" is a plain '%'.
int VLIBCFileCheckFormat(const char* format) {
  if (!format) return 1;
  enum { kKey, kEquals, kValue, kNewline, kDone } step = kKey;
  for (const char* q = format; *q; ++q) {
    if (*q == '%') {
      if (q[1] == '%') {
        ++q;
        continue;
      }
      if (q[1] != 's' || (step != kKey && step != kValue)) {
        VLIBCErrSet(VLIBC_ERR_FORMAT, kSrc);
        return 0;
      }
      step = step == kKey ? kEquals : kNewline;
      ++q;
    } else if (*q == '=' && step == kEquals) {
      step = kValue;
    } else if (*q == '\n' && step == kNewline) {
      step = kDone;
    }
  }
  switch (step) {
    case kKey:
      VLIBCErrSet(VLIBC_ERR_FORMAT, kSrc);
      return 0;
    case kEquals:
      VLIBCErrSet(VLIBC_ERR_FORMAT, kSrc);
      return 0;
    case kValue:
      VLIBCErrSet(VLIBC_ERR_FORMAT, kSrc);
      return 0;
    case kNewline:
      VLIBCErrSet(VLIBC_ERR_FORMAT, kSrc);
      return 0;
    case kDone:
      break;
  }
  return 1;
}
