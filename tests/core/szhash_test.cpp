#include "vlibc/szhash.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "core/hash_internal.h"
#include "vlibc/errstate.h"

namespace {

using vlibc::SzHash;
using vlibc::SzList;

std::vector<std::string> Keys(const VLIBSzHash* hash) {
  SzList list;
  EXPECT_EQ(VLIBCSzHashEnumKey(hash, list.addr()), hash->count);
  std::vector<std::string> out;
  for (int i = 0; i < list.count(); ++i) out.emplace_back(list[i]);
  return out;
}

int Set(SzHash& hash, const std::string& key, const std::string& value) {
  return VLIBCSzHashSetValue(hash.addr(), key.c_str(), value.c_str());
}

TEST(SzHash, AllocSizes) {
  for (auto [asked, size] : {std::pair{0, 512}, {100, 512}, {-3, 512}, {1024, 1024}}) {
    SzHash hash(asked);
    ASSERT_TRUE(hash);
    EXPECT_EQ(hash.get()->capacity, 31);
    EXPECT_EQ(hash.get()->count, 0);
    EXPECT_EQ(hash.get()->size, size);
    EXPECT_EQ(hash.get()->free, size);
    for (int i = 0; i < 31; ++i) EXPECT_TRUE(VLIBISzHashIsEmptySlot(hash.get()->slots[i]));
  }
  EXPECT_EQ(VLIBCSzHashFree(nullptr), nullptr);
}

TEST(SzHash, HomeSlotIsTheWordSum) {
  struct Case {
    const char* key;
    int capacity, index;
  } cases[] = {
      {"", 31, 0},          {"a", 31, 4},
      {"abcd", 31, 13},     {"abcde", 31, 21},
      {"abcde", 119, 104},  {"\xff\xff\xff\xff\x02", 31, 1},  // the sum wraps around
      {"abcdefgh", 31, 10}, {"efghabcd", 31, 10},
      {nullptr, 31, -1},    {"a", 0, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(VLIBISzHashIndex(c.key, c.capacity), c.index) << (c.key ? c.key : "NULL");
  }
}

TEST(SzHash, SetGetAndReplace) {
  SzHash hash;
  EXPECT_EQ(Set(hash, "a", "first value"), 4);
  EXPECT_EQ(Set(hash, "", "empty key"), 0);
  EXPECT_STREQ(hash[""], "empty key");
  const char* stored = hash["a"];
  const int free = hash.get()->free;
  EXPECT_EQ(free, 512 - (2 + 12) - (1 + 10));
  // A value that fits is written over the old one.
  EXPECT_EQ(Set(hash, "a", "second"), 4);
  EXPECT_EQ(hash["a"], stored);
  EXPECT_STREQ(hash["a"], "second");
  EXPECT_EQ(hash.get()->free, free);
  EXPECT_EQ(hash.get()->count, 2);
  EXPECT_EQ(Set(hash, "a", "a longer value"), 4);
  EXPECT_STREQ(hash["a"], "a longer value");
  EXPECT_EQ(hash.get()->free, free - 15);
  EXPECT_EQ(hash.get()->count, 2);
  EXPECT_EQ(hash["b"], nullptr);
}

TEST(SzHash, BadArguments) {
  SzHash hash;
  VLIBSzHash* none = nullptr;
  VLIBCErrSetEx(0, "", 0);
  EXPECT_EQ(VLIBCSzHashSetValue(hash.addr(), nullptr, "v"), -1);
  EXPECT_EQ(VLIBCErrGet(), 0x0D00);
  EXPECT_EQ(VLIBCSzHashSetValue(hash.addr(), "k", nullptr), -1);
  EXPECT_EQ(VLIBCSzHashSetValue(&none, "k", "v"), -1);
  EXPECT_EQ(VLIBCSzHashSetValue(nullptr, "k", "v"), -1);
  EXPECT_EQ(VLIBCSzHashGet(nullptr, "k"), nullptr);
  EXPECT_EQ(VLIBCSzHashGet(hash.get(), nullptr), nullptr);
  EXPECT_EQ(VLIBCSzHashRemoveKey(nullptr, "k"), nullptr);
  EXPECT_EQ(VLIBCSzHashRemoveKey(hash.get(), "k"), nullptr);
  EXPECT_EQ(VLIBCSzHashEnumKey(nullptr, nullptr), -1);
  EXPECT_EQ(hash.get()->count, 0);
}

// Keys made of the same words in another order share a home slot.
TEST(SzHash, CollidingKeysAndRemovedSlots) {
  SzHash hash;
  const std::string a = "aaaabbbbcccc", b = "bbbbccccaaaa", c = "ccccaaaabbbb", d = "aaaaccccbbbb";
  EXPECT_EQ(Set(hash, a, "A"), 29);
  EXPECT_EQ(Set(hash, b, "B"), 30);
  EXPECT_EQ(Set(hash, c, "C"), 0);  // the probe wraps
  const char* removed = VLIBCSzHashRemoveKey(hash.get(), b.c_str());
  EXPECT_STREQ(removed, "B");
  EXPECT_EQ(hash.get()->count, 2);
  // The removed slot keeps the chain: c is still found past it.
  EXPECT_STREQ(hash[c.c_str()], "C");
  EXPECT_EQ(hash[b.c_str()], nullptr);
  EXPECT_EQ(VLIBCSzHashRemoveKey(hash.get(), b.c_str()), nullptr);
  // A key already stored past the removed slot is not stored twice.
  EXPECT_EQ(Set(hash, c, "C2"), 0);
  EXPECT_EQ(hash.get()->count, 2);
  // A new key takes the removed slot.
  EXPECT_EQ(Set(hash, d, "D"), 30);
  EXPECT_EQ(hash.get()->count, 3);
  // A removed home slot is not reused.
  VLIBCSzHashRemoveKey(hash.get(), a.c_str());
  EXPECT_EQ(Set(hash, a, "A2"), 1);
  EXPECT_EQ(Keys(hash.get()), (std::vector<std::string>{c, a, d}));
  EXPECT_STREQ(hash[a.c_str()], "A2");
  EXPECT_STREQ(hash[d.c_str()], "D");
}

TEST(SzHash, FullSlotsRebuildBeforeTheLastQuarter) {
  for (auto [present, capacity] : {std::pair{23, 31}, {24, 119}}) {
    SzHash hash(8192);
    for (int i = 0; i < present; ++i) Set(hash, "key" + std::to_string(i), "v");
    ASSERT_EQ(hash.get()->capacity, 31);
    Set(hash, "one more", "v");
    EXPECT_EQ(hash.get()->capacity, capacity) << present;
    EXPECT_EQ(hash.get()->size, 8192) << present;
    EXPECT_EQ(hash.get()->count, present + 1);
    for (int i = 0; i < present; ++i) {
      EXPECT_STREQ(hash[("key" + std::to_string(i)).c_str()], "v");
    }
  }
}

TEST(SzHash, CapacitiesGrowByFourLessFive) {
  SzHash hash;
  std::set<int> seen;
  for (int i = 0; i < 1400; ++i) {
    ASSERT_GE(Set(hash, "k" + std::to_string(i), std::to_string(i * 7)), 0);
    seen.insert(hash.get()->capacity);
    // A quarter of the slots was free before this key came.
    ASSERT_GE(4 * (hash.get()->capacity - hash.get()->count + 1), hash.get()->capacity);
  }
  EXPECT_EQ(seen, (std::set<int>{31, 119, 471, 1879}));
  for (int i = 0; i < 1400; i += 97) {
    EXPECT_EQ(std::string(hash[("k" + std::to_string(i)).c_str()]), std::to_string(i * 7));
  }
  EXPECT_EQ(VLIBCSzHashEnumKey(hash.get(), nullptr), 1400);
}

TEST(SzHash, StringAreaGrowsByTheAverageOfTheFreeSlots) {
  SzHash hash;
  const std::string big(600, 'v');
  Set(hash, "k", big);
  // Empty hash: 512 + 31 free slots x 603 + 603.
  EXPECT_EQ(hash.get()->size, 512 + 32 * 603);
  EXPECT_EQ(hash.get()->free, hash.get()->size - 603);
  EXPECT_EQ(hash["k"], big);
  SzHash filled;
  Set(filled, "a", std::string(200, 'x'));
  Set(filled, "b", std::string(200, 'y'));
  // free is 512 - 406; the next need is 303 >= 106: 512 + 29 x (512 / 2) + 303.
  Set(filled, "c", std::string(300, 'z'));
  EXPECT_EQ(filled.get()->size, 512 + 29 * 256 + 303);
  EXPECT_EQ(filled.get()->free, filled.get()->size - 2 * 203 - 303);
}

// A rebuild frees the block the value came from.
TEST(SzHash, SetWithAValueFromTheSameHash) {
  SzHash hash;
  Set(hash, "a", std::string(300, 'a'));
  const VLIBSzHash* before = hash.get();
  ASSERT_GE(VLIBCSzHashSetValue(hash.addr(), "b", hash["a"]), 0);
  EXPECT_NE(hash.get(), before);
  EXPECT_EQ(std::string(hash["b"]), std::string(300, 'a'));
  // A shorter value that overlaps the stored one.
  ASSERT_GE(VLIBCSzHashSetValue(hash.addr(), "b", hash["b"] + 290), 0);
  EXPECT_STREQ(hash["b"], "aaaaaaaaaa");
}

TEST(SzHash, EnumerationFollowsTheSlots) {
  SzHash hash;
  EXPECT_EQ(VLIBCSzHashEnumKey(hash.get(), nullptr), 0);
  Set(hash, "b", "2");  // slot 5
  Set(hash, "a", "1");  // slot 4
  Set(hash, " ", "0");  // slot 1
  EXPECT_EQ(Keys(hash.get()), (std::vector<std::string>{" ", "a", "b"}));
  EXPECT_EQ(VLIBCSzHashEnumKey(hash.get(), nullptr), 3);
  VLIBSzList* none = nullptr;
  EXPECT_EQ(VLIBCSzHashEnumKey(hash.get(), &none), -1);
}

std::string Written(const VLIBSzHash* hash, const char* section, const char* format, int* rc) {
  char* data = nullptr;
  size_t size = 0;
  FILE* fp = open_memstream(&data, &size);
  *rc = VLIBCSzHashToFile(fp, section, hash, format);
  std::fclose(fp);
  std::string out(data, size);
  std::free(data);
  return out;
}

TEST(SzHash, WritingLines) {
  SzHash hash;
  Set(hash, "b", "2");
  Set(hash, "a", "x y");
  struct Case {
    const char *section, *format;
    int rc;
    const char* text;
    int error;
  } cases[] = {
      {nullptr, nullptr, 0, "a=x y\nb=2\n", 0},
      {"main", nullptr, 0, "[main]\na=x y\nb=2\n", 0},
      {nullptr, "%s=\"%s\"\n", 0, "a=\"x y\"\nb=\"2\"\n", 0},
      {"main", "%s %s\n", -1, "", 0x0D00},
      {"main", "%s=%s", -1, "", 0x0D00},
      {nullptr, "%s=%d\n", -1, "", 0x0D00},
  };
  for (const auto& c : cases) {
    int rc = 0;
    VLIBCErrSetEx(0, "", 0);
    EXPECT_EQ(Written(hash.get(), c.section, c.format, &rc), c.text);
    EXPECT_EQ(rc, c.rc) << (c.format ? c.format : "NULL");
    EXPECT_EQ(VLIBCErrGet(), c.error);
  }
  SzHash empty;
  int rc = -1;
  EXPECT_EQ(Written(empty.get(), "s", nullptr, &rc), "[s]\n");
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(VLIBCSzHashToFile(nullptr, nullptr, hash.get(), nullptr), -1);
}

TEST(SzHash, WriteFailureIsReported) {
  cookie_io_functions_t io{};
  io.write = [](void*, const char*, size_t) -> ssize_t { return -1; };
  FILE* fp = fopencookie(nullptr, "w", io);
  ASSERT_NE(fp, nullptr);
  setvbuf(fp, nullptr, _IONBF, 0);
  SzHash hash;
  Set(hash, "a", "1");
  VLIBCErrSetEx(0, "", 0);
  EXPECT_EQ(VLIBCSzHashToFile(fp, nullptr, hash.get(), nullptr), -1);
  EXPECT_EQ(VLIBCErrGet(), 0x0B00);
  EXPECT_EQ(VLIBCSzHashToFile(fp, "s", hash.get(), nullptr), -1);
  std::fclose(fp);
}

TEST(SzHash, RemovingEverythingAndFillingAgain) {
  SzHash hash;
  for (int round = 0; round < 50; ++round) {
    for (int i = 0; i < 20; ++i) ASSERT_GE(Set(hash, "key" + std::to_string(i), "value"), 0);
    SzList keys;
    ASSERT_EQ(VLIBCSzHashEnumKey(hash.get(), keys.addr()), 20);
    for (int i = 0; i < keys.count(); ++i) {
      ASSERT_STREQ(VLIBCSzHashRemoveKey(hash.get(), keys[i]), "value");
    }
    ASSERT_EQ(hash.get()->count, 0);
    ASSERT_EQ(hash["key3"], nullptr);
  }
  EXPECT_EQ(hash.get()->capacity, 31);
}

}  // namespace
