#include "vlibc/errstate.h"

namespace {
struct ErrorState {
  int code = 0;
  const char* file = nullptr;
  int line = 0;
};
thread_local ErrorState tls;
}  // namespace

void VLIBCErrSetEx(int code, const char* file, int line) {
  tls.code = code;
  tls.file = file;
  tls.line = line;
}
int VLIBCErrGet() { return tls.code; }
const char* VLIBCErrGetFile() { return tls.file ? tls.file : ""; }
int VLIBCErrGetLine() { return tls.line; }
