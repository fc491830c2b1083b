#include <array>
#include <cstdio>
#include <cstring>

#include "vlibc/file.h"

namespace {

// The banner's texts are kept shifted in the binary.
template <size_t N>
constexpr std::array<char, N - 1> Shift(const char (&text)[N], int by) {
  std::array<char, N - 1> out{};
  for (size_t i = 0; i + 1 < N; ++i) out[i] = static_cast<char>(text[i] - by);
  return out;
}

constexpr auto kHead = Shift("Copyright (c) 2000-", 1);
constexpr auto kTail = Shift(" VXM core team. All rights reserved.", 3);
static_assert(kHead.size() == 19 && kTail.size() == 36);

constexpr const char kBuildDate[] = "Jul  1 2021";

}  // namespace

void VLIBCBannerPrint(void) {
  char date[16];
  std::snprintf(date, sizeof date, "%s", kBuildDate);
  const char* year = nullptr;
  char* save = nullptr;
  for (char* tok = ::strtok_r(date, " ", &save); tok; tok = ::strtok_r(nullptr, " ", &save))
    year = tok;
  if (!year) return;
  for (char c : kHead) std::putchar(c + 1);
  for (const char* p = year; *p; ++p) std::putchar(*p);
  for (char c : kTail) std::putchar(c + 3);
  std::putchar('\n');
}
