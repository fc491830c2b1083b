// Rule patterns against a disk's texts: whole and partial matches, and the
// patterns that are refused before they reach the regex compiler.
#include <gtest/gtest.h>
#include <regex.h>

#include "hw/hw.h"

namespace {

TEST(DiskRegexMatch, Table) {
  struct Case {
    const char* text;
    const char* pattern;
    int whole;
    int expected;
  } cases[] = {
      {"WD40EFRX", "WD[0-9]+EFRX", 1, 1},
      {"WD40EFRX-68N", "WD[0-9]+EFRX", 1, 0},
      {"WD40EFRX-68N", "WD[0-9]+EFRX", 0, 1},
      {"ST4000", "[+*]", 0, 0},
      {"a+b", "a[+]b", 1, 1},
      {"a+b", "a\\+b", 1, 1},
      {"aaa", "a{1,3}", 1, 1},
      // Stacked repetitions: glibc's compiler can take gigabytes on them.
      {"ALL", "AL+++++++++++++++++++++++++++L", 0, 0},
      {"aa", "a*{2}", 0, 0},
      {"aa", "a?*", 0, 0},
      {"aaa", "a{1,255}", 1, 1},
      {"aaa", "a{1,256}", 0, 0},
      {"aaa", "(a{2}){300}", 0, 0},
      {"aaa", "((a{1,99}){1,99}){1,99}", 0, 0},
      {"WD40-1234", "WD[0-9]{2}-[0-9]{4}", 1, 1},
      {"x", "(", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " ~ " + c.pattern);
    EXPECT_EQ(VORNDiskRegexMatch(c.text, c.pattern, REG_EXTENDED, 0, c.whole), c.expected);
  }
  EXPECT_EQ(VORNDiskRegexMatch(nullptr, "a", REG_EXTENDED, 0, 0), 0);
}

}  // namespace
