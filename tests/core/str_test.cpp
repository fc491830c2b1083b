#include "vlibc/str.h"

#include <gtest/gtest.h>
#include <unicode/ustring.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "vlibc/errstate.h"

namespace {

using V = std::vector<std::string>;
using vlibc::SzList;

V Items(const SzList& list) {
  V out;
  for (int i = 0; i < list.count(); ++i) out.emplace_back(list[i]);
  return out;
}

void ClearError() { VLIBCErrSetEx(0, "", 0); }

TEST(Str, TokAndSep) {
  struct Case {
    const char *str, *sep;
    V tok, sep_;
  } cases[] = {
      {"a,,b", ",", {"a", "b"}, {"a", "", "b"}},
      {",a,", ",", {"a"}, {"", "a", ""}},
      {"", ",", {}, {""}},
      {"a b\tc", " \t", {"a", "b", "c"}, {"a", "b", "c"}},
      {"abc", "", {"abc"}, {"abc"}},
  };
  for (const auto& c : cases) {
    SzList tok, sep;
    EXPECT_EQ(VLIBCStrTok(c.str, c.sep, tok.addr()), static_cast<int>(c.tok.size())) << c.str;
    EXPECT_EQ(Items(tok), c.tok) << c.str;
    EXPECT_EQ(VLIBCStrSep(c.str, c.sep, sep.addr()), static_cast<int>(c.sep_.size())) << c.str;
    EXPECT_EQ(Items(sep), c.sep_) << c.str;
  }
}

TEST(Str, SplittingRefusesBadArguments) {
  SzList list;
  VLIBSzList* none = nullptr;
  ClearError();
  EXPECT_EQ(VLIBCStrTok("a", ",", &none), -1);
  EXPECT_EQ(VLIBCErrGet(), 0x0D00);
  EXPECT_EQ(VLIBCStrTok(nullptr, ",", list.addr()), -1);
  EXPECT_EQ(VLIBCStrSep("a", nullptr, list.addr()), -1);
  EXPECT_EQ(VLIBCStrSep("a", ",", nullptr), -1);
  EXPECT_EQ(VLIBCStrSepPair("a=b", &none), -1);
  EXPECT_EQ(list.count(), 0);
}

TEST(Str, SepNonEmptyWalksTheTokens) {
  char text[] = ",,a,,b,";
  char* cursor = text;
  V got;
  while (char* t = VLIBCStrSepNonEmpty(&cursor, ",")) got.emplace_back(t);
  EXPECT_EQ(got, (V{"a", "b"}));
  EXPECT_EQ(VLIBCStrSepNonEmpty(&cursor, ","), nullptr);
  EXPECT_EQ(VLIBCStrSepNonEmpty(nullptr, ","), nullptr);
  EXPECT_EQ(VLIBCStrSepNonEmpty(&cursor, nullptr), nullptr);
}

TEST(Str, SepPair) {
  struct Case {
    const char* line;
    int result;
    V items;
  } cases[] = {
      {"k=v=w", 0, {"k", "v=w"}}, {" \"key\" = \" v \" \n", 0, {"key", " v "}},
      {"k=", 0, {"k", ""}},       {"=x", -1, {}},
      {" \"\" =x", -1, {}},       {"no pair", -1, {}},
  };
  for (const auto& c : cases) {
    SzList list;
    ClearError();
    EXPECT_EQ(VLIBCStrSepPair(c.line, list.addr()), c.result) << c.line;
    EXPECT_EQ(Items(list), c.items) << c.line;
    EXPECT_EQ(VLIBCErrGet(), c.result ? 0x0D00 : 0) << c.line;
  }
}

TEST(Str, TrimSpaceAndTrim) {
  struct Case {
    const char *src, *set;
    bool space;
    const char* want;
  } cases[] = {
      {"  \" quoted text \"\t\n", nullptr, true, " quoted text "},
      {" \" ", nullptr, true, "\""},
      {"\"\"", nullptr, true, ""},
      {" \r\n\t ", nullptr, true, ""},
      {"\"a\" b\"", nullptr, true, "a\" b"},
      {"a \"b\"", nullptr, true, "a \"b\""},
      {"\"\"x\"\"", nullptr, true, "\"x\""},
      {"  \"a\"  ", nullptr, false, "\"a\""},
      {"xxaxbxx", "x", false, "axb"},
      {" a ", "", false, " a "},
      {"\t\r\n", nullptr, false, ""},
  };
  for (const auto& c : cases) {
    std::string inPlace = c.src;
    const int n = c.space ? VLIBCStrTrimSpace(inPlace.data(), nullptr)
                          : VLIBCStrTrim(inPlace.data(), nullptr, c.set);
    EXPECT_EQ(n, static_cast<int>(std::strlen(c.want))) << c.src;
    EXPECT_STREQ(inPlace.c_str(), c.want) << c.src;
    std::string src = c.src;
    char dst[64];
    std::memset(dst, 'z', sizeof dst);
    EXPECT_EQ(c.space ? VLIBCStrTrimSpace(src.data(), dst) : VLIBCStrTrim(src.data(), dst, c.set),
              n);
    EXPECT_STREQ(dst, c.want) << c.src;
    EXPECT_EQ(src, c.src) << "source changed";
  }
}

TEST(Str, TrimRefusesADestinationInsideTheSource) {
  char text[] = "  abc  ";
  ClearError();
  EXPECT_EQ(VLIBCStrTrimSpace(text, text + 1), -1);
  EXPECT_EQ(VLIBCErrGet(), 0x0D00);
  EXPECT_EQ(VLIBCStrTrim(text, text + 3, nullptr), -1);
  EXPECT_STREQ(text, "  abc  ");
  EXPECT_EQ(VLIBCStrTrimSpace(text, text), 3);
  EXPECT_STREQ(text, "abc");
  EXPECT_EQ(VLIBCStrTrimSpace(nullptr, nullptr), -1);
  EXPECT_EQ(VLIBCStrTrim(nullptr, nullptr, nullptr), -1);
}

TEST(Str, CaseLower) {
  char text[] =
      "ABC d\xc3\x89"
      "f";
  char dst[16];
  EXPECT_EQ(VLIBCStrCaseLower(text, 0, dst, sizeof dst), dst);
  EXPECT_STREQ(dst,
               "abc d\xc3\x89"
               "f");
  EXPECT_STREQ(text,
               "ABC d\xc3\x89"
               "f");
  EXPECT_EQ(VLIBCStrCaseLower(text, 7, nullptr, sizeof text), text);
  EXPECT_STREQ(text,
               "abc d\xc3\x89"
               "f");
  struct Case {
    char* src;
    int size, error;
  } cases[] = {{text, static_cast<int>(sizeof text) - 1, 0x0100},
               {text, 0, 0x0100},
               {text, -1, 0x0D00},
               {nullptr, 16, 0x0D00}};
  for (const auto& c : cases) {
    ClearError();
    std::memset(dst, 'z', sizeof dst);
    EXPECT_EQ(VLIBCStrCaseLower(c.src, 0, dst, c.size), nullptr) << c.size;
    EXPECT_EQ(VLIBCErrGet(), c.error) << c.size;
    EXPECT_EQ(dst[0], 'z');
  }
}

TEST(Str, Replace) {
  struct Case {
    const char *src, *oldText, *newText;
    int size, result;
    const char* want;
    int error;
  } cases[] = {
      {"hello world", "world", "there", 32, 1, "hello there", 0},
      {"aXbXc", "X", "YY", 32, 1, "aYYbXc", 0},
      {"abcdef", "bcd", "", 32, 1, "aef", 0},
      {"abc", "c", "xyz", 6, 1, "abxyz", 0},
      {"abc", "c", "xyz", 5, -1, "abc", 0x0100},
      {"abc", "q", "xyz", 5, -1, "abc", 0x0100},
      {"abc", "q", "xyz", 6, 0, "abc", 0},
      {"ab", "abcdef", "x", 0, 0, "ab", 0},
  };
  for (const auto& c : cases) {
    for (bool inPlace : {true, false}) {
      char buf[32] = {};
      std::strcpy(buf, c.src);
      char dst[32];
      std::strcpy(dst, "untouched");
      ClearError();
      EXPECT_EQ(VLIBCStrReplace(buf, c.oldText, c.newText, inPlace ? nullptr : dst, c.size),
                c.result)
          << c.src << " " << c.oldText << " " << inPlace;
      EXPECT_EQ(VLIBCErrGet(), c.error) << c.src;
      if (inPlace) {
        EXPECT_STREQ(buf, c.want) << c.src;
      } else {
        EXPECT_STREQ(dst, c.result == 1 ? c.want : "untouched") << c.src;
        EXPECT_STREQ(buf, c.src);
      }
    }
  }
  char buf[8] = "abc";
  ClearError();
  EXPECT_EQ(VLIBCStrReplace(buf, nullptr, "x", nullptr, 8), -1);
  EXPECT_EQ(VLIBCErrGet(), 0x0D00);
  // The new text taken from the part of the buffer that moves.
  char self[16] = "ab-cd";
  EXPECT_EQ(VLIBCStrReplace(self, "-", self + 3, nullptr, sizeof self), 1);
  EXPECT_STREQ(self, "abcdcd");
}

TEST(Str, SwapPairs) {
  struct Case {
    std::string src;
    int length;
    std::string want;
  } cases[] = {
      {".1 0    ", 8, "1.0"},
      {std::string(20, ' '), 20, ""},
      {"  1S2A3B4C5D6E   ", 16, "S1A2B3C4D5E6"},
      {std::string("BA\0\0DC", 6), 6, "AB"},
      {std::string(70, 'x') + "ab", 72, std::string(64, 'x')},
      {"ba", 3, "ab"},
  };
  for (const auto& c : cases) {
    char dst[80];
    std::memset(dst, 'z', sizeof dst);
    VLIBCStrSwapPairs(dst, c.src.data(), c.length);
    EXPECT_EQ(dst, c.want) << c.src;
  }
  ClearError();
  VLIBCStrSwapPairs(nullptr, "ab", 2);
  EXPECT_EQ(VLIBCErrGet(), 0x0D00);
}

TEST(Unicode, CaseInsensitiveComparison) {
  struct Case {
    const char *a, *b;
    int result, error;
  } cases[] = {
      {"stra\xc3\x9f"
       "e",
       "STRASSE", 0, 0},
      {"abc", "ABD", -1, 0},
      {"ABD", "abc", 1, 0},
      {"K\xc3\xb6ln", "K\xc3\x96LN", 0, 0},
      {"\xc3\xa4", "A", 1, 0},
      {"", "", 0, 0},
      {"a", "", 1, 0},
      {nullptr, "a", -2, 0x0D00},
      {"a", nullptr, -2, 0x0D00},
      {"\xff", "a", -2, 0x8000},
      {"a", "\xc3", -2, 0x8000},
  };
  for (const auto& c : cases) {
    ClearError();
    EXPECT_EQ(VLIBCUnicodeUTF8StrCaseCmp(c.a, c.b), c.result)
        << (c.a ? c.a : "NULL") << " / " << (c.b ? c.b : "NULL");
    EXPECT_EQ(VLIBCErrGet(), c.error);
  }
  EXPECT_NE(VLIBCUnicodeOpenCollator(), nullptr);
  EXPECT_EQ(VLIBCUnicodeOpenCollator(), VLIBCUnicodeOpenCollator());
}

TEST(Unicode, Utf8Upper) {
  struct Case {
    const char* src;
    int size, result;
    const char* dst;
    int error;
  } cases[] = {
      {"stra\xc3\x9f"
       "e",
       16, 7, "STRASSE", 0},
      {"stra\xc3\x9f"
       "e",
       8, 7, "STRASSE", 0},
      {"stra\xc3\x9f"
       "e",
       7, 7, "", 0},
      {"\xef\xac\x83", 16, 3, "FFI", 0},
      {"k\xc3\xb6ln", 16, 5, "K\xc3\x96LN", 0},
      {"", 16, 0, "", 0},
      {"abc", -1, -1, "zz", 0x0D00},
      {"a\xff", 16, -1, "zz", 0x8000},
  };
  for (const auto& c : cases) {
    char dst[16];
    std::strcpy(dst, "zz");
    ClearError();
    EXPECT_EQ(VLIBCUnicodeUTF8StrUpper(c.src, dst, c.size), c.result) << c.src << " " << c.size;
    EXPECT_STREQ(dst, c.dst) << c.src << " " << c.size;
    EXPECT_EQ(VLIBCErrGet(), c.error) << c.src;
  }
  // Only the length.
  EXPECT_EQ(VLIBCUnicodeUTF8StrUpper("stra\xc3\x9f"
                                     "e",
                                     nullptr, 0),
            7);
  char one[1] = {'z'};
  EXPECT_EQ(VLIBCUnicodeUTF8StrUpper("abc", one, 0), 3);
  EXPECT_EQ(one[0], 'z');
  ClearError();
  EXPECT_EQ(VLIBCUnicodeUTF8StrUpper("abc", nullptr, 4), -1);
  EXPECT_EQ(VLIBCErrGet(), 0x0D00);
  EXPECT_EQ(VLIBCUnicodeUTF8StrUpper(nullptr, nullptr, 0), -1);
}

std::u16string U16(const char* utf8) {
  std::u16string out(std::strlen(utf8) + 1, u'\0');
  UErrorCode status = U_ZERO_ERROR;
  int32_t n = 0;
  u_strFromUTF8(out.data(), static_cast<int32_t>(out.size()), &n, utf8, -1, &status);
  out.resize(static_cast<size_t>(n));
  return out;
}

TEST(Unicode, Utf16UpperGrowsTheBuffer) {
  const std::u16string src =
      U16("stra\xc3\x9f"
          "e");
  struct Case {
    int capacity;
    bool grown;
  } cases[] = {{0, true}, {3, true}, {7, false}, {16, false}};
  for (const auto& c : cases) {
    int capacity = c.capacity;
    auto* buf = static_cast<UChar*>(c.capacity ? std::malloc(sizeof(UChar) * c.capacity) : nullptr);
    ClearError();
    ASSERT_EQ(VLIBCUnicodeUTF16StrUpper(src.c_str(), &buf, &capacity), 7) << c.capacity;
    EXPECT_EQ(std::u16string(buf, 7), U16("STRASSE"));
    EXPECT_EQ(capacity, c.grown ? 8 : c.capacity);
    std::free(buf);
  }
  UChar* buf = nullptr;
  int capacity = 4;
  ClearError();
  EXPECT_EQ(VLIBCUnicodeUTF16StrUpper(src.c_str(), &buf, &capacity), -1);
  EXPECT_EQ(VLIBCErrGet(), 0x0D00);
  EXPECT_EQ(VLIBCUnicodeUTF16StrUpper(nullptr, &buf, &capacity), -1);
}

}  // namespace
