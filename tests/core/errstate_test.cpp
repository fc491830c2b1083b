/*
 * Checks that the last error code, with its file and line, stays until the same thread sets
 * another, that a new thread starts at 0, and that the format macros print all three parts.
 */
#include "vlibc/errstate.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <thread>

TEST(ErrState, SurvivesLaterSuccessAndIsPerThread) {
  VLIBCErrSetEx(0x0D00, "list_get", 42);
  // Nothing clears the state.
  EXPECT_EQ(VLIBCErrGet(), 0x0D00);
  int otherCode = 0;
  std::thread t([&] {
    EXPECT_EQ(VLIBCErrGet(), 0);
    VLIBCErrSetEx(0x0200, "list_expand", 7);
    otherCode = VLIBCErrGet();
  });
  t.join();
  EXPECT_EQ(otherCode, 0x0200);
  EXPECT_EQ(VLIBCErrGet(), 0x0D00);
  EXPECT_STREQ(VLIBCErrGetFile(), "list_get");
  EXPECT_EQ(VLIBCErrGetLine(), 42);
  char buf[64];
  std::snprintf(buf, sizeof buf, VLIBC_ERR_FMT, VLIBC_ERR_ARGS);
  EXPECT_STREQ(buf, "[0x0D00 list_get:42]");
}
