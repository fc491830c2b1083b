#include "vlibc/szlist.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "platform/log.h"
#include "vlibc/errstate.h"

namespace {

using vlibc::SzList;

std::vector<std::string> Items(const VLIBSzList* list) {
  std::vector<std::string> out;
  for (int i = 0; i < list->count; ++i) out.emplace_back(VLIBCSzListGet(list, i));
  return out;
}

void PushAll(SzList& list, const std::vector<std::string>& items) {
  for (const auto& s : items) ASSERT_GE(VLIBCSzListPush(list.addr(), s.c_str()), 0) << s;
}

// The item array and the string area meet at the free bytes.
void ExpectConsistent(const VLIBSzList* list) {
  EXPECT_EQ(list->free, static_cast<int>(list->top) - 24 - 4 * list->count);
  EXPECT_EQ(list->empty, static_cast<uint32_t>(list->size - 1));
  EXPECT_STREQ(reinterpret_cast<const char*>(list) + list->empty, "");
}

TEST(SzList, AllocSizes) {
  struct Case {
    int asked, size;
  } cases[] = {{0, 512}, {100, 512}, {-7, 512}, {512, 512}, {1000, 1000}};
  for (const auto& c : cases) {
    SzList list(c.asked);
    ASSERT_TRUE(list) << c.asked;
    EXPECT_EQ(list.get()->size, c.size);
    EXPECT_EQ(list.get()->free, c.size - 24);
    EXPECT_EQ(list.get()->count, 0);
    EXPECT_EQ(list.get()->sortMode, 0);
    EXPECT_EQ(list.get()->top, static_cast<uint32_t>(c.size));
    ExpectConsistent(list.get());
  }
  EXPECT_EQ(VLIBCSzListFree(nullptr), nullptr);
  EXPECT_EQ(VLIBCSzListReset(nullptr), nullptr);
}

TEST(SzList, InsertBeyondCountFillsTheGapWithEmptyItems) {
  SzList list;
  const int before = list.get()->free;
  EXPECT_EQ(VLIBCSzListInsert(list.addr(), 5, "abc"), 5);
  EXPECT_EQ(list.count(), 6);
  EXPECT_EQ(Items(list.get()), (std::vector<std::string>{"", "", "", "", "", "abc"}));
  EXPECT_EQ(list.get()->free, before - (3 + 25));
  ExpectConsistent(list.get());
}

TEST(SzList, InsertPushAndPushFrontPlaceItems) {
  SzList list;
  EXPECT_EQ(VLIBCSzListPush(list.addr(), "b"), 0);
  EXPECT_EQ(VLIBCSzListPushFront(list.addr(), "a"), 0);
  EXPECT_EQ(VLIBCSzListPush(list.addr(), "d"), 2);
  EXPECT_EQ(VLIBCSzListInsert(list.addr(), 2, "c"), 2);
  EXPECT_EQ(VLIBCSzListPush(list.addr(), ""), 4);
  EXPECT_EQ(Items(list.get()), (std::vector<std::string>{"a", "b", "c", "d", ""}));
  EXPECT_EQ(list.get()->free, 488 - (4 * 6 + 5));
  ExpectConsistent(list.get());
}

TEST(SzList, BadArgumentsAreRefused) {
  SzList list;
  VLIBSzList* none = nullptr;
  struct Case {
    const char* what;
    int result;
  } cases[] = {
      {"negative index", VLIBCSzListInsert(list.addr(), -1, "x")},
      {"NULL string", VLIBCSzListInsert(list.addr(), 0, nullptr)},
      {"NULL address", VLIBCSzListInsert(nullptr, 0, "x")},
      {"NULL list", VLIBCSzListPush(&none, "x")},
      {"NULL list front", VLIBCSzListPushFront(&none, "x")},
  };
  for (const auto& c : cases) EXPECT_EQ(c.result, -1) << c.what;
  EXPECT_EQ(list.count(), 0);
  VLIBCErrSetEx(0, "", 0);
  EXPECT_EQ(VLIBCSzListGet(list.get(), 0), nullptr);
  EXPECT_EQ(VLIBCErrGet(), 0x0D00);
  EXPECT_EQ(VLIBCSzListGet(nullptr, 0), nullptr);
  EXPECT_EQ(VLIBCSzListGet(list.get(), -1), nullptr);
}

// An index whose gap no block could hold fails at once, with no growth and
// no size wrapping around.
TEST(SzList, HugeIndexFailsWithoutGrowing) {
  SzList list;
  PushAll(list, {"a"});
  VLIBSzList* block = list.get();
  for (int index : {INT_MAX, INT_MAX / 4, 600'000'000}) {
    VLIBCErrSetEx(0, "", 0);
    EXPECT_EQ(VLIBCSzListInsert(list.addr(), index, "x"), -1) << index;
    EXPECT_EQ(VLIBCErrGet(), 0x0D00);
    EXPECT_EQ(list.get(), block);
    EXPECT_EQ(Items(list.get()), std::vector<std::string>{"a"});
  }
}

TEST(SzList, GrowthKeepsStringsAndGapsInOrder) {
  SzList list;
  ASSERT_EQ(VLIBCSzListInsert(list.addr(), 2, "first"), 2);
  std::vector<std::string> want = {"", "", "first"};
  for (int i = 0; list.get()->size < 4096; ++i) {
    want.push_back("item-" + std::to_string(i) + std::string(i % 7, 'x'));
    ASSERT_EQ(VLIBCSzListPush(list.addr(), want.back().c_str()), static_cast<int>(want.size()) - 1);
  }
  EXPECT_EQ(list.get()->size, 4096);
  EXPECT_EQ(Items(list.get()), want);
  // The gap fillers point at the new block's empty string and take no bytes.
  EXPECT_EQ(list.get()->items[0], list.get()->empty);
  ExpectConsistent(list.get());
}

// Growth frees the block the string came from.
TEST(SzList, PushingAnItemOfTheSameListWhileItGrows) {
  SzList list;
  const std::string big(400, 'q');
  PushAll(list, {big, "tail"});
  const VLIBSzList* before = list.get();
  ASSERT_EQ(VLIBCSzListPush(list.addr(), VLIBCSzListGet(list.get(), 0)), 2);
  EXPECT_NE(list.get(), before);
  EXPECT_EQ(Items(list.get()), (std::vector<std::string>{big, "tail", big}));
}

TEST(SzList, RemoveGivesTheStringAndFreesTheItemOnly) {
  SzList list;
  PushAll(list, {"a", "b", "c", "d"});
  const int free = list.get()->free;
  EXPECT_STREQ(VLIBCSzListRemove(list.get(), 1), "b");
  EXPECT_EQ(list.get()->free, free + 4);
  EXPECT_STREQ(VLIBCSzListRemoveHead(list.get()), "a");
  EXPECT_STREQ(VLIBCSzListRemoveTail(list.get()), "d");
  EXPECT_EQ(Items(list.get()), std::vector<std::string>{"c"});
  EXPECT_STREQ(VLIBCSzListRemoveTail(list.get()), "c");
  VLIBCErrSetEx(0, "", 0);
  EXPECT_EQ(VLIBCSzListRemoveTail(list.get()), nullptr);
  EXPECT_EQ(VLIBCErrGet(), 0x0D00);
  EXPECT_EQ(VLIBCSzListRemove(list.get(), 0), nullptr);
  EXPECT_EQ(VLIBCSzListRemoveHead(nullptr), nullptr);
  EXPECT_EQ(VLIBCSzListRemoveTail(nullptr), nullptr);
}

TEST(SzList, ResetKeepsSizeAndSortMode) {
  SzList list;
  for (int i = 0; i < 100; ++i) ASSERT_GE(VLIBCSzListPush(list.addr(), "some text"), 0);
  VLIBCSzListSort(list.get(), 1);
  const int size = list.get()->size;
  EXPECT_EQ(VLIBCSzListReset(list.get()), list.get());
  EXPECT_EQ(list.count(), 0);
  EXPECT_EQ(list.get()->size, size);
  EXPECT_EQ(list.get()->free, size - 24);
  EXPECT_EQ(list.get()->sortMode, 1);
  ExpectConsistent(list.get());
}

TEST(SzList, SortedListsIgnoreTheIndex) {
  struct Case {
    int mode;
    std::vector<std::pair<int, std::string>> inserts;
    std::vector<std::string> want;
  } cases[] = {
      {1, {{0, "b"}, {0, "a"}, {7, "c"}}, {"a", "b", "c"}},
      {1, {{3, "B"}, {1, "a"}, {0, "b"}}, {"B", "a", "b"}},
      {0x10, {{0, "b"}, {0, "C"}, {5, "a"}, {0, "\xc3\x84"}}, {"a", "\xc3\x84", "b", "C"}},
  };
  for (const auto& c : cases) {
    SzList list;
    VLIBCSzListSort(list.get(), c.mode);
    int cost = 0;
    for (const auto& [index, s] : c.inserts) {
      EXPECT_GE(VLIBCSzListInsert(list.addr(), index, s.c_str()), 0);
      cost += static_cast<int>(s.size()) + 5;
    }
    EXPECT_EQ(Items(list.get()), c.want) << c.mode;
    // No gap fillers: the index played no part.
    EXPECT_EQ(list.get()->free, 488 - cost);
  }
}

TEST(SzList, EqualItemGoesBeforeItsTwin) {
  SzList list;
  VLIBCSzListSort(list.get(), 0x10);
  PushAll(list, {"a", "B"});
  EXPECT_EQ(VLIBCSzListPush(list.addr(), "b"), 1);
  EXPECT_EQ(Items(list.get()), (std::vector<std::string>{"a", "b", "B"}));
}

TEST(SzList, FindAndCaseFind) {
  SzList plain;
  ASSERT_EQ(VLIBCSzListInsert(plain.addr(), 1, "Beta"), 1);
  PushAll(plain, {"alpha", "beta"});
  SzList bytewise;
  VLIBCSzListSort(bytewise.get(), 1);
  PushAll(bytewise, {"Beta", "alpha", "beta"});
  SzList unicode;
  VLIBCSzListSort(unicode.get(), 0x10);
  PushAll(unicode, {"Beta", "alpha",
                    "stra\xc3\x9f"
                    "e"});
  struct Case {
    const char* what;
    std::function<int()> call;
    int want, error;
  } cases[] = {
      {"scan", [&] { return VLIBCSzListFind(plain.get(), "beta"); }, 3, 0},
      {"scan misses", [&] { return VLIBCSzListFind(plain.get(), "gamma"); }, -1, 0},
      {"case scan", [&] { return VLIBCSzListCaseFind(plain.get(), "BETA"); }, 1, 0},
      {"binary", [&] { return VLIBCSzListFind(bytewise.get(), "beta"); }, 2, 0},
      {"binary misses", [&] { return VLIBCSzListFind(bytewise.get(), "BETA"); }, -1, 0},
      {"case binary", [&] { return VLIBCSzListCaseFind(unicode.get(), "STRASSE"); }, 2, 0},
      {"case binary misses", [&] { return VLIBCSzListCaseFind(unicode.get(), "gamma"); }, -1, 0},
      {"Find on a Unicode list", [&] { return VLIBCSzListFind(unicode.get(), "alpha"); }, -1,
       0x0D00},
      {"CaseFind on a strcmp list", [&] { return VLIBCSzListCaseFind(bytewise.get(), "alpha"); },
       -1, 0x0D00},
      {"NULL string", [&] { return VLIBCSzListFind(plain.get(), nullptr); }, -1, 0x0D00},
      {"NULL list", [&] { return VLIBCSzListCaseFind(nullptr, "a"); }, -1, 0x0D00},
  };
  for (const auto& c : cases) {
    VLIBCErrSetEx(0, "", 0);
    EXPECT_EQ(c.call(), c.want) << c.what;
    EXPECT_EQ(VLIBCErrGet(), c.error) << c.what;
  }
}

TEST(SzList, SortDropsPlaceholdersAndSetsTheMode) {
  SzList list;
  ASSERT_EQ(VLIBCSzListInsert(list.addr(), 2, "b"), 2);
  PushAll(list, {"C", "a", ""});
  VLIBCSzListSort(list.get(), 1);
  EXPECT_EQ(Items(list.get()), (std::vector<std::string>{"", "C", "a", "b"}));
  EXPECT_EQ(list.get()->sortMode, 1);
  ExpectConsistent(list.get());
  // An already sorted list only changes its mode.
  VLIBCSzListSort(list.get(), 0x10);
  EXPECT_EQ(Items(list.get()), (std::vector<std::string>{"", "C", "a", "b"}));
  EXPECT_EQ(list.get()->sortMode, 0x10);
  VLIBCSzListSort(list.get(), 0);
  EXPECT_EQ(list.get()->sortMode, 0);
  VLIBCSzListSort(list.get(), 0x10);
  EXPECT_EQ(Items(list.get()), (std::vector<std::string>{"", "a", "b", "C"}));
}

TEST(SzList, SortRefusesOtherModes) {
  for (int mode : {2, 0x11, 0x100, -1}) {
    SzList list;
    PushAll(list, {"b", "a"});
    VLIBCErrSetEx(0, "", 0);
    VLIBCSzListSort(list.get(), mode);
    EXPECT_EQ(VLIBCErrGet(), 0x0D00) << mode;
    EXPECT_EQ(list.get()->sortMode, 0);
    EXPECT_EQ(Items(list.get()), (std::vector<std::string>{"b", "a"}));
  }
  VLIBCSzListSort(nullptr, 1);
}

// Text that is not UTF-8 cannot be compared; the sort still orders every item.
TEST(SzList, UnicodeSortKeepsTextThatIsNotUtf8) {
  SzList list;
  PushAll(list, {"b", "\xff\xfe", "A", "\xc3\x28", "a"});
  VLIBCSzListSort(list.get(), 0x10);
  const auto items = Items(list.get());
  ASSERT_EQ(items.size(), 5u);
  EXPECT_EQ(items[0], "\xc3\x28");
  EXPECT_EQ(items[1], "\xff\xfe");
  EXPECT_EQ(items[4], "b");
}

std::vector<std::string> OrItems(const std::vector<std::string>& a, int modeA,
                                 const std::vector<std::string>& b, int modeB, int flags,
                                 int* error, std::vector<std::string>* firstAfter = nullptr) {
  SzList first, second;
  for (const auto& s : a) VLIBCSzListPush(first.addr(), s.c_str());
  for (const auto& s : b) VLIBCSzListPush(second.addr(), s.c_str());
  VLIBCSzListSort(first.get(), modeA);
  VLIBCSzListSort(second.get(), modeB);
  VLIBCErrSetEx(0, "", 0);
  VLIBSzList* result = VLIBCSzListOr(first.addr(), second.get(), flags);
  *error = VLIBCErrGet();
  std::vector<std::string> out;
  if (!result) return {"NULL"};
  out = Items(result);
  if (flags == VLIBC_SZLIST_OR_NEW) {
    EXPECT_NE(result, first.get());
    if (firstAfter) *firstAfter = Items(first.get());
    VLIBCSzListFree(result);
  } else {
    EXPECT_EQ(result, first.get());
  }
  return out;
}

TEST(SzList, OrUnion) {
  using V = std::vector<std::string>;
  struct Case {
    const char* what;
    V a;
    int modeA;
    V b;
    int modeB, flags;
    V want;
    int error;
  } cases[] = {
      {"both unsorted", {"a", "b"}, 0, {"b", "c"}, 0, 0, {"a", "b", "c"}, 0},
      {"unsorted, duplicates added once", {"a"}, 0, {"c", "b", "c", "a"}, 0, 0, {"a", "c", "b"}, 0},
      {"modes differ", {"a"}, 1, {"b"}, 0x10, 0, {"NULL"}, 0x0D00},
      {"first sorted", {"c", "a"}, 1, {"b", "a", "d"}, 0, 0, {"a", "b", "c", "d"}, 0},
      {"both sorted", {"c", "a"}, 1, {"b", "C"}, 1, 0, {"C", "a", "b", "c"}, 0},
      {"Unicode order", {"b"}, 0x10, {"A", "B", "c"}, 0x10, 0, {"A", "b", "c"}, 0},
      {"only second sorted, held items move", {"x", "b"}, 0, {"b", "a"}, 1, 0, {"a", "b", "x"}, 0},
      {"only second sorted, held items stay", {"x", "b"}, 0, {"b", "a"}, 1, 1, {"a", "x", "b"}, 0},
      {"only second sorted, new list",
       {"x", "b"},
       0,
       {"b", "a"},
       1,
       VLIBC_SZLIST_OR_NEW,
       {"a", "x", "b"},
       0},
      {"only second sorted by Unicode", {"x", "B"}, 0, {"b", "a"}, 0x10, 0, {"a", "B", "x"}, 0},
      {"new list", {"a", "b"}, 0, {"b", "c"}, 0, VLIBC_SZLIST_OR_NEW, {"a", "b", "c"}, 0},
      {"new sorted list", {"b", "a"}, 1, {"c", "a"}, 0, VLIBC_SZLIST_OR_NEW, {"a", "b", "c"}, 0},
      {"empty second", {"a"}, 0, {}, 0, 0, {"a"}, 0},
  };
  for (const auto& c : cases) {
    int error = 0;
    V firstAfter;
    EXPECT_EQ(OrItems(c.a, c.modeA, c.b, c.modeB, c.flags, &error, &firstAfter), c.want) << c.what;
    EXPECT_EQ(error, c.error) << c.what;
    if (c.flags == VLIBC_SZLIST_OR_NEW) {
      SzList again;
      for (const auto& s : c.a) VLIBCSzListPush(again.addr(), s.c_str());
      VLIBCSzListSort(again.get(), c.modeA);
      EXPECT_EQ(firstAfter, Items(again.get())) << c.what << ": first list changed";
    }
  }
}

TEST(SzList, OrSkipsPlaceholdersAndCompactsTheFirst) {
  SzList first, second;
  ASSERT_EQ(VLIBCSzListInsert(first.addr(), 1, "a"), 1);
  ASSERT_EQ(VLIBCSzListInsert(second.addr(), 2, "b"), 2);
  ASSERT_EQ(VLIBCSzListOr(first.addr(), second.get(), 0), first.get());
  EXPECT_EQ(Items(first.get()), (std::vector<std::string>{"a", "b"}));
  ExpectConsistent(first.get());
}

TEST(SzList, OrGrowsTheFirstListAndUpdatesThePointer) {
  SzList first, second;
  PushAll(first, {"a"});
  std::vector<std::string> want = {"a"};
  for (int i = 0; i < 60; ++i) want.push_back("second-list-item-" + std::to_string(i));
  PushAll(second, std::vector<std::string>(want.begin() + 1, want.end()));
  VLIBSzList* result = VLIBCSzListOr(first.addr(), second.get(), 0);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result, first.get());
  EXPECT_GT(first.get()->size, 512);
  EXPECT_EQ(Items(first.get()), want);
}

TEST(SzList, OrOfAListWithItself) {
  SzList list;
  PushAll(list, {"a", "b"});
  ASSERT_EQ(VLIBCSzListOr(list.addr(), list.get(), 0), list.get());
  EXPECT_EQ(Items(list.get()), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(VLIBCSzListOr(list.addr(), nullptr, 0), nullptr);
  EXPECT_EQ(VLIBCSzListOr(nullptr, list.get(), 0), nullptr);
}

TEST(SzList, Join) {
  struct Case {
    std::vector<std::string> items;
    const char* sep;
    int size, result;
    const char* text;
    int error;
  } cases[] = {
      {{"a", "bc"}, ",", 4, -1, "a,", 0xBF00},
      {{"a", "bc"}, ",", 5, 4, "a,bc", 0},
      {{"a", "b"}, "", 3, 2, "ab", 0},
      {{"a", "b", "c"}, ", ", 16, 7, "a, b, c", 0},
      {{}, ",", 1, 0, "", 0},
      {{"abc"}, ",", 3, -1, "", 0xBF00},
  };
  for (const auto& c : cases) {
    SzList list;
    PushAll(list, c.items);
    std::string buf(static_cast<size_t>(c.size), 'z');
    VLIBCErrSetEx(0, "", 0);
    EXPECT_EQ(VLIBCSzListDump2Str(list.get(), c.sep, buf.data(), c.size), c.result) << c.text;
    EXPECT_STREQ(buf.c_str(), c.text);
    EXPECT_EQ(VLIBCErrGet(), c.error) << c.text;
  }
}

TEST(SzList, JoinRefusesBadArgumentsWithALogLine) {
  std::vector<std::string> lines;
  auto old = vxm::log::SetSink([&](int, const std::string& m) { lines.push_back(m); });
  SzList list;
  char buf[8];
  EXPECT_EQ(VLIBCSzListDump2Str(list.get(), ",", buf, 0), -1);
  EXPECT_EQ(VLIBCErrGet(), 0x0D00);
  EXPECT_EQ(VLIBCSzListDump2Str(nullptr, ",", buf, 8), -1);
  EXPECT_EQ(VLIBCSzListDump2Str(list.get(), nullptr, buf, 8), -1);
  EXPECT_EQ(VLIBCSzListDump2Str(list.get(), ",", nullptr, 8), -1);
  vxm::log::SetSink(old);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_NE(lines[0].find("list_dump2str.cpp:"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find(" Parameter error"), std::string::npos) << lines[0];
}

}  // namespace
