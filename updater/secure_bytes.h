// Key material and plain vault content: guarded memory that libsodium wipes
// when it is freed, on every path.
#pragma once

#include <sodium.h>

#include <cstddef>

class SecureBytes {
 public:
  explicit SecureBytes(size_t n) : n_(n), p_(static_cast<unsigned char*>(sodium_malloc(n))) {}
  ~SecureBytes() {
    if (p_) sodium_free(p_);
  }
  SecureBytes(const SecureBytes&) = delete;
  SecureBytes& operator=(const SecureBytes&) = delete;

  explicit operator bool() const { return p_ != nullptr; }
  unsigned char* get() const { return p_; }
  size_t size() const { return n_; }

 private:
  size_t n_;
  unsigned char* p_;
};
