// The key=value lines that every emulated device keeps its description and
// state in.
#include "platform/emu_state.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using vxm::emu::KeyValues;

TEST(EmuKeyValues, ReadsTheLinesAsTheDevicesWriteThem) {
  struct Case {
    const char* text;
    const char* key;
    const char* value;  // nullptr: the key is missing
  } cases[] = {
      {"type=nor\nsize=0x4000\n", "size", "0x4000"},
      {"size=0x4000", "size", "0x4000"},   // no line end at the end
      {"cmd=a=b\n", "cmd", "a=b"},         // split at the first '='
      {"#size=1\nsize=2\n", "size", "2"},  // a comment is no line
      {"size\nsize=3\n", "size", "3"},     // nor is a line without '='
      {"size=4\nsize=5\n", "size", "4"},   // the first line of a key
      {"size=\n", "size", ""},
      {"\n\nsize=6\r\n", "size", "6\r"},  // blanks are the value's own
      {"sizes=7\n", "size", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    KeyValues kv(c.text);
    EXPECT_EQ(kv.Has(c.key), c.value != nullptr);
    EXPECT_EQ(kv.Get(c.key), c.value ? c.value : "");
  }
}

TEST(EmuKeyValues, NumbersAndLists) {
  KeyValues kv("a=0x10\nb=12\nc=12x\nd=1,0x2,z,4\n");
  EXPECT_EQ(kv.Num("a", 9), 16u);
  EXPECT_EQ(kv.Num("b", 9), 12u);
  EXPECT_EQ(kv.Num("c", 9), 9u);
  EXPECT_EQ(kv.Num("missing", 9), 9u);
  EXPECT_EQ(kv.List("d"), (std::vector<uint64_t>{1, 2, 4}));
}

// A description is saved only when a value changed: Set says so.
TEST(EmuKeyValues, SetTellsAChangeAndTextKeepsTheOrder) {
  KeyValues kv("#kept out\ntype=nor\nsize=1\n");
  EXPECT_FALSE(kv.Set("size", "1"));
  EXPECT_TRUE(kv.Set("size", "2"));
  EXPECT_TRUE(kv.Set("writes", "1"));
  EXPECT_EQ(kv.Text(), "type=nor\nsize=2\nwrites=1\n");
}

}  // namespace
