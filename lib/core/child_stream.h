// A pipe from a child started with VLIBCPopen, closed (and the child
// reaped) when it goes out of scope.
#pragma once

#include <cstdio>

#include "vlibc/proc.h"

namespace vlibc {

class ChildStream {
 public:
  explicit ChildStream(FILE* stream) : fp_(stream) {}
  ~ChildStream() { Close(); }
  ChildStream(const ChildStream&) = delete;
  ChildStream& operator=(const ChildStream&) = delete;

  explicit operator bool() const { return fp_ != nullptr; }
  FILE* get() const { return fp_; }
  // The child's raw wait status, as VLIBCPclose gives it; -1 when none.
  int Close() {
    if (!fp_) return -1;
    int status = VLIBCPclose(fp_);
    fp_ = nullptr;
    return status;
  }

 private:
  FILE* fp_;
};

}  // namespace vlibc
