#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/root.h"
#include "updater/partition.h"

namespace {

using vxm::test::TestRoot;

TEST(RCPartitionConfigs, ParsesTheFirstRow) {
  struct Case {
    const char* output;
    int64_t size;  // -1: failure, outs untouched
    uint64_t start;
    int id;
  };
  const Case cases[] = {
      {"/dev/sda3 63 562 500 fd extra words\nsecond line\n", 500, 63, 0xfd},
      {"/dev/sda1\t2048   4982527\t4980480  83\n", 4980480, 2048, 0x83},
      {"/dev/sda5 x 9 y zz\n", 0, 0, 0},  // not numbers read as 0
      {"/dev/sda1 1 2 3\n", -1, 0, 0},    // four fields
      {"", -1, 0, 0},
      {"/dev/sda1 1 2 99999999999999999999 83\n", -1, 0, 0},  // does not fit
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.output);
    TestRoot root;
    root.StubTool("/sbin/sfdisk", {c.output, 0, ""});
    uint64_t start = 7;
    int id = 7;
    EXPECT_EQ(RCPartitionConfigs(3, "/dev/sda", &start, &id), c.size);
    EXPECT_EQ(start, c.size < 0 ? 7u : c.start);
    EXPECT_EQ(id, c.size < 0 ? 7 : c.id);
  }
}

TEST(RCPartitionConfigs, CommandLine) {
  TestRoot root;
  root.StubTool("/sbin/sfdisk", {"/dev/sda5 1 2 3 83\n", 0, ""});
  uint64_t start = 0;
  int id = 0;
  EXPECT_EQ(RCPartitionConfigs(5, "sda", &start, &id), 3);
  EXPECT_EQ(RCPartitionConfigs(5, "/dev/sda", &start, &id), 3);
  auto calls = root.StubCalls("/sbin/sfdisk");
  ASSERT_EQ(calls.size(), 2u);
  const std::vector<std::string> want{"-l", "-uS", "-N5", root.Host("/dev/sda")};
  EXPECT_EQ(calls[0], want);
  EXPECT_EQ(calls[1], want);

  // Bad arguments start nothing.
  EXPECT_EQ(RCPartitionConfigs(0, "sda", &start, &id), -1);
  EXPECT_EQ(RCPartitionConfigs(1, nullptr, &start, &id), -1);
  EXPECT_EQ(RCPartitionConfigs(1, std::string(60, 'x').c_str(), &start, &id), -1);
  EXPECT_EQ(root.StubCalls("/sbin/sfdisk").size(), 2u);
}

TEST(RCPartitionConfigs, MissingTool) {
  TestRoot root;
  uint64_t start = 7;
  int id = 7;
  EXPECT_EQ(RCPartitionConfigs(1, "sda", &start, &id), -1);
  EXPECT_EQ(start, 7u);
}

}  // namespace
