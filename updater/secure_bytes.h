// Key material and plain vault content: guarded memory that libsodium wipes
// when it is freed, on every path.
#pragma once

#include <sodium.h>

#include <cstddef>

// Every entry point that uses libsodium starts with this: its callers need
// not know the library, and its guarded allocation aborts the process when
// nobody has initialised it. Cheap once done, and safe to repeat.
inline bool SodiumReady() { return sodium_init() >= 0; }

class SecureBytes {
 public:
  explicit SecureBytes(size_t n)
      : n_(n), p_(SodiumReady() ? static_cast<unsigned char*>(sodium_malloc(n)) : nullptr) {}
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
