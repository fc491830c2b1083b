#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>

#include "ha/ha.h"
#include "ha_fixture.h"
#include "vlibc/errstate.h"

namespace vxm::test {
namespace {

TEST(HaSnprintf, CutTextAnswersMinusOne) {
  struct Case {
    const char* text;
    int want;
    const char* buffer;
  } cases[] = {{"12345678", -1, "1234567"}, {"1234567", 7, "1234567"}, {"", 0, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    char buf[8];
    EXPECT_EQ(HASnprintf(buf, sizeof buf, "%s", c.text), c.want);
    EXPECT_STREQ(buf, c.buffer);
  }
}

TEST(HaIfKind, NamesAndIndexes) {
  struct Case {
    const char* name;
    int kind;
    int parseRc;
    int index;
  } cases[] = {
      {"ntb_eth1", HA_IF_ETH, 0, 1},       {"eth1", HA_IF_ETH, 0, 1},
      {"bond0", HA_IF_BOND, 0, 0},         {"ovs_eth3", HA_IF_OVS_ETH, 0, 3},
      {"ovs_bond2", HA_IF_OVS_BOND, 0, 2}, {"ovs_bond12", HA_IF_OVS_BOND, 0, 12},
      {"lo", HA_IF_NONE, -1, -1},          {"eth", HA_IF_ETH, -1, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(HAIfKindGet(c.name), c.kind);
    HAIfIndex parsed{-1, -1};
    EXPECT_EQ(HAIfParse(c.name, &parsed), c.parseRc);
    EXPECT_EQ(parsed.kind, c.kind);
    EXPECT_EQ(parsed.index, c.index);
  }
  HaRoot root;
  HAIfIndex parsed{};
  EXPECT_EQ(HAIfParse("eth", &parsed), -1);
  EXPECT_TRUE(root.Logged("Failed to get index from eth"));
  EXPECT_EQ(HAIfParse("lo", &parsed), -1);
  EXPECT_EQ(VLIBCErrGet(), VLIBC_ERR_IFNAME);
}

std::string SystemName() {
  char name[256] = {};
  ::gethostname(name, sizeof name - 1);
  std::string s = name;
  return s.substr(0, s.find('.'));
}

TEST(HaHostname, FilesThenSystem) {
  static const std::string kLong = std::string(70, 'x') + "\n";
  struct Case {
    const char* label;
    const char* tmpFile;  // nullptr: absent
    const char* varFile;
    std::string want;
  } cases[] = {
      {"first file, line end dropped", "nodeA\n", "nodeB\n", "nodeA"},
      {"carriage return dropped too", "nodeA\r\n", nullptr, "nodeA"},
      {"second file when the first is missing", nullptr, "nodeB\n", "nodeB"},
      {"empty first line: the system's name", "\nnodeA\n", "nodeB\n", SystemName()},
      {"no file: the system's name", nullptr, nullptr, SystemName()},
      {"a name that does not fit is not cut", kLong.c_str(), nullptr, SystemName()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    HaRoot root;
    if (c.tmpFile) root.Write("/tmp/.ha.hostname.original", c.tmpFile);
    if (c.varFile) root.Write("/var/lib/ha/ha.hostname.original", c.varFile);
    char buf[HA_HOSTNAME_SIZE] = "junk";
    EXPECT_EQ(HAGetHostname(buf), c.want.empty() ? 0 : 1);
    EXPECT_EQ(std::string(buf), c.want);
    EXPECT_EQ(HAGetHostnameString(), c.want);
  }
}

TEST(HaHostname, SystemNameNeedsTheHostLock) {
  HaRoot root;
  root.Remove("/run/vornsdk");
  char buf[HA_HOSTNAME_SIZE] = "";
  EXPECT_EQ(HANetGetHostname(buf), -1);
  EXPECT_EQ(HAGetHostname(buf), -1);
  EXPECT_TRUE(root.Logged("Failed to get hostname.[0x"));
}

TEST(HaEnv, SetUnsetAndTooLong) {
  HaRoot root;
  std::string out = "old";
  ::unsetenv("VXM_HA_TEST_VAR");
  EXPECT_EQ(HAGetEnv("VXM_HA_TEST_VAR", &out), 1);
  EXPECT_EQ(out, "");
  ::setenv("VXM_HA_TEST_VAR", "value", 1);
  EXPECT_EQ(HAGetEnv("VXM_HA_TEST_VAR", &out), 0);
  EXPECT_EQ(out, "value");
  ::setenv("VXM_HA_TEST_VAR", std::string(5000, 'v').c_str(), 1);
  EXPECT_EQ(HAGetEnv("VXM_HA_TEST_VAR", &out), -1);
  EXPECT_TRUE(root.Logged("Failed to do HASnprintf"));
  EXPECT_EQ(HAGetEnv("", &out), -1);
  ::unsetenv("VXM_HA_TEST_VAR");
}

TEST(HaFileHasLine, TrimmedWholeLines) {
  HaRoot root;
  root.Write("/f", "\n  10.0.0.2\r\n\t10.0.0.3 \nx10.0.0.4x\n");
  struct Case {
    const char* text;
    int want;
  } cases[] = {{"10.0.0.2", 1}, {"10.0.0.3", 1}, {"10.0.0.4", 0}, {"", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(HAFileHasLine("/f", c.text), c.want);
  }
  EXPECT_EQ(HAFileHasLine("/missing", "10.0.0.2"), 0);
}

TEST(HaFilePopLine, FirstLineLeavesTheFile) {
  HaRoot root;
  root.Write("/q", "one\ntwo\nthree\n");
  char buf[16];
  ASSERT_EQ(HAFilePopLine("/q", buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "one\n");
  EXPECT_EQ(root.Read("/q"), "two\nthree\n");
  char small[3];
  ASSERT_EQ(HAFilePopLine("/q", small, sizeof small), 0);
  EXPECT_STREQ(small, "tw");
  EXPECT_EQ(root.Read("/q"), "three\n");
}

TEST(HaFilePopLine, TheRewrittenFileIsOwnerOnly) {
  HaRoot root;
  root.Write("/q", "one\ntwo\n", 0644);
  char buf[16];
  ASSERT_EQ(HAFilePopLine("/q", buf, sizeof buf), 0);
  struct stat st {};
  ASSERT_EQ(::stat(root.Host("/q").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST(HaFilePopLine, FailureLeavesFileAndBuffer) {
  HaRoot root;
  char buf[16] = "kept";
  EXPECT_EQ(HAFilePopLine("/missing", buf, sizeof buf), -1);
  EXPECT_STREQ(buf, "kept");
  // A folder opens but cannot be read: no line, no temporary file left.
  root.Mkdir("/spool/d");
  EXPECT_EQ(HAFilePopLine("/spool/d", buf, sizeof buf), -1);
  EXPECT_STREQ(buf, "kept");
  EXPECT_EQ(VLIBCErrGet(), VLIBC_ERR_READ);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root.Host("/spool")),
                          std::filesystem::directory_iterator()),
            1);
  EXPECT_EQ(HAFilePopLine(nullptr, buf, sizeof buf), -1);
  EXPECT_EQ(HAFilePopLine("/ro/q", buf, 0), -1);
  EXPECT_TRUE(root.Logged("Invalid argument"));
}

}  // namespace
}  // namespace vxm::test
