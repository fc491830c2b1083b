#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/sys.h"
#include "support/root.h"
#include "vlibc/errstate.h"
#include "vlibc/file.h"
#include "vlibc/szlist.h"

namespace {

using vxm::test::TestRoot;

void ClearErr() { VLIBCErrSetEx(0, "", 0); }

std::vector<std::string> Items(const vlibc::SzList& list) {
  std::vector<std::string> out;
  for (int i = 0; i < list.count(); ++i) out.push_back(list[i]);
  return out;
}

// The kinds of entry a path can name before a helper acts on it.
enum class Entry { kMissing, kFile, kLinkToFile, kDanglingLink, kFifo, kDir, kNoParent };

// Makes /tmp/e of the given kind ("/tmp/nodir/e" for kNoParent); gives the path.
std::string Make(const TestRoot& root, Entry kind) {
  switch (kind) {
    case Entry::kMissing:
      return "/tmp/e";
    case Entry::kFile:
      root.Write("/tmp/e", "keep\n");
      return "/tmp/e";
    case Entry::kLinkToFile:
      root.Write("/tmp/target", "keep\n");
      vxm::sys::symlink("/tmp/target", "/tmp/e");
      return "/tmp/e";
    case Entry::kDanglingLink:
      vxm::sys::symlink("/tmp/target", "/tmp/e");
      return "/tmp/e";
    case Entry::kFifo:
      ::mkfifo(root.Host("/tmp/e").c_str(), 0644);
      return "/tmp/e";
    case Entry::kDir:
      root.Mkdir("/tmp/e");
      return "/tmp/e";
    case Entry::kNoParent:
      return "/tmp/nodir/e";
  }
  return "";
}

mode_t TypeOf(const TestRoot& root, const std::string& path) {
  struct stat st;
  return ::lstat(root.Host(path).c_str(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

TEST(SmallHelpers, IsFile) {
  TestRoot root;
  struct Case {
    Entry kind;
    int want;
  } cases[] = {{Entry::kMissing, 0},      {Entry::kFile, 1}, {Entry::kLinkToFile, 1},
               {Entry::kDanglingLink, 0}, {Entry::kFifo, 0}, {Entry::kDir, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    root.Remove("/tmp");
    root.Mkdir("/tmp");
    EXPECT_EQ(VLIBCFileIsFile(Make(root, c.kind).c_str()), c.want);
  }
  EXPECT_EQ(VLIBCFileIsFile(nullptr), 0);
}

TEST(SmallHelpers, CheckDir) {
  TestRoot root;
  root.Write("/etc/f", "");
  struct Case {
    const char* path;
    int want;
    int wantErr;
  } cases[] = {
      {nullptr, 0, VLIBC_ERR_BAD_PARAM},
      {"", 0, VLIBC_ERR_BAD_PARAM},
      {"/", 0, VLIBC_ERR_BAD_PARAM},
      {"etc/x", 0, VLIBC_ERR_BAD_PARAM},
      {"/absent", 0, 0},
      {"/etc", 1, 0},
      {"/etc/f", 0, 0},
      {"/etc/f/x", 0, VLIBC_ERR_STAT},  // ENOTDIR
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path ? c.path : "(null)");
    ClearErr();
    EXPECT_EQ(VLIBCFileCheckDir(c.path), c.want);
    EXPECT_EQ(VLIBCErrGet(), c.wantErr);
  }
}

// Touch and the error log never write through a dangling link, never wait
// on a FIFO and never open another kind of entry for writing; the log is
// appended to no file but its own, whatever a link there names.
TEST(SmallHelpers, TouchAndErrorLogOnEveryKindOfEntry) {
  TestRoot root;
  struct Case {
    Entry kind;
    bool touchOk, logOk;
    const char* touched;  // content after touch (when ok)
    const char* logged;   // content after VLIBCErrorLogSet(path, "line") (when ok)
  } cases[] = {
      {Entry::kMissing, true, true, "", "line\n"},
      {Entry::kFile, true, true, "keep\n", "keep\nline\n"},
      {Entry::kLinkToFile, true, false, "keep\n", nullptr},
      {Entry::kDanglingLink, false, false, nullptr, nullptr},
      {Entry::kFifo, false, false, nullptr, nullptr},
      {Entry::kDir, false, false, nullptr, nullptr},
      {Entry::kNoParent, false, false, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    for (bool log : {false, true}) {
      SCOPED_TRACE(std::to_string(static_cast<int>(c.kind)) + (log ? " log" : " touch"));
      root.Remove("/tmp");
      root.Mkdir("/tmp");
      const std::string path = Make(root, c.kind);
      const mode_t before = TypeOf(root, path);
      ClearErr();
      int rc = log ? VLIBCErrorLogSet(path.c_str(), "line") : VLIBCFileTouch(path.c_str());
      const bool ok = log ? c.logOk : c.touchOk;
      EXPECT_EQ(rc, ok ? 0 : -1);
      if (ok) {
        EXPECT_EQ(root.Read(path), log ? c.logged : c.touched);
        EXPECT_TRUE(S_ISREG(TypeOf(root, path)) || S_ISLNK(TypeOf(root, path)));
        continue;
      }
      EXPECT_EQ(TypeOf(root, path), before);  // left as it was
      EXPECT_EQ(root.Exists("/tmp/target"), c.kind == Entry::kLinkToFile);
      if (c.kind == Entry::kLinkToFile) {
        EXPECT_EQ(root.Read("/tmp/target"), "keep\n");
      }
      if (log) {
        EXPECT_EQ(VLIBCErrGet(), VLIBC_ERR_OPEN);
      } else {
        EXPECT_TRUE(vxm::test::Contains(root.SyslogLines(), "file exist: " + path));
      }
    }
  }
  ClearErr();
  EXPECT_EQ(VLIBCFileTouch(nullptr), -1);
  EXPECT_EQ(VLIBCErrGet(), VLIBC_ERR_BAD_PARAM);
  EXPECT_TRUE(vxm::test::Contains(root.SyslogLines(), "Bad parameters"));
  ClearErr();
  EXPECT_EQ(VLIBCErrorLogSet(nullptr, "x"), -1);
  EXPECT_EQ(VLIBCErrGet(), VLIBC_ERR_BAD_PARAM);
}

TEST(SmallHelpers, EnumDir) {
  TestRoot root;
  root.Mkdir("/d/a");
  root.Mkdir("/d/sub.conf");
  root.Write("/d/b.conf", "");
  root.Write("/d/c.conf.bak", "");
  root.Write("/d/#x.conf", "");
  vxm::sys::symlink("/d/none", "/d/dangling.conf");
  vxm::sys::symlink("/d/b.conf", "/d/link.conf");
  struct Case {
    const char* pattern;
    int flags;
    std::vector<std::string> want;
  } cases[] = {
      {nullptr, 0, {"#x.conf", "a", "b.conf", "c.conf.bak", "link.conf", "sub.conf"}},
      {nullptr, VLIBC_ENUM_DIRS, {"a", "sub.conf"}},
      {nullptr, VLIBC_ENUM_FILES, {"#x.conf", "b.conf", "c.conf.bak", "link.conf"}},
      {".conf", VLIBC_MATCH_SUFFIX, {"b.conf", "link.conf", "sub.conf"}},
      {".conf", VLIBC_MATCH_SUFFIX | VLIBC_ENUM_FILES, {"b.conf", "link.conf"}},
      {"x", 0, {}},  // "#x.conf" is a comment line to the matcher
      {"B", VLIBC_MATCH_PREFIX | VLIBC_MATCH_UPPER, {"b.conf"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pattern ? c.pattern : "(none)") + " " + std::to_string(c.flags));
    vlibc::SzList list;
    ASSERT_EQ(VLIBCSzListPush(list.addr(), "earlier"), 0);
    EXPECT_EQ(VLIBCFileEnumDir("/d", c.pattern, list.addr(), c.flags),
              static_cast<int>(c.want.size()) + 1);
    auto got = Items(list);
    EXPECT_EQ(got.front(), "earlier");
    got.erase(got.begin());
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, c.want);
  }
  vlibc::SzList list;
  ClearErr();
  EXPECT_EQ(VLIBCFileEnumDir("/absent", nullptr, list.addr(), 0), -1);
  EXPECT_EQ(VLIBCErrGet(), VLIBC_ERR_OPEN);
  ClearErr();
  EXPECT_EQ(VLIBCFileEnumDir("/d", nullptr, list.addr(), -1), -1);
  EXPECT_EQ(VLIBCErrGet(), VLIBC_ERR_BAD_PARAM);
  ClearErr();
  EXPECT_EQ(VLIBCFileEnumDir(nullptr, nullptr, list.addr(), 0), -1);
  EXPECT_EQ(VLIBCErrGet(), VLIBC_ERR_BAD_PARAM);
}

TEST(SmallHelpers, LineMatch) {
  struct Case {
    const char* line;
    const char* pattern;
    int flags;
    int want;
  } cases[] = {
      {"Volume1", "VOL", VLIBC_MATCH_UPPER | VLIBC_MATCH_PREFIX, 1},
      {"Volume1", "VOL", VLIBC_MATCH_PREFIX, 0},
      {"Volume1", "lume", 0, 1},
      {"Volume1", "ume", VLIBC_MATCH_PREFIX, 0},
      {"café au lait", "CAFÉ", VLIBC_MATCH_UPPER, 1},
      {"abc.conf\n", ".conf", VLIBC_MATCH_SUFFIX, 1},
      {"abc.conf", ".conf", VLIBC_MATCH_SUFFIX, 1},
      {"abc.confx\n", ".conf", VLIBC_MATCH_SUFFIX, 0},
      {"conf", ".conf", VLIBC_MATCH_SUFFIX, 0},
      {"#abc", "abc", 0, 0},
      {";abc", "abc", 0, 0},
      {"x#abc", "abc", 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.line) + " / " + c.pattern);
    EXPECT_EQ(VLIBCFileLineMatch(c.line, c.pattern, c.flags), c.want);
  }
  ClearErr();
  EXPECT_EQ(VLIBCFileLineMatch(nullptr, "a", 0), 0);
  EXPECT_EQ(VLIBCErrGet(), VLIBC_ERR_BAD_PARAM);
  ClearErr();
  EXPECT_EQ(VLIBCFileLineMatch("a", "a", -1), 0);
  EXPECT_EQ(VLIBCErrGet(), VLIBC_ERR_BAD_PARAM);
}

TEST(SmallHelpers, ReadLines) {
  TestRoot root;
  const std::string longLine(1500, 'x');
  struct Case {
    std::string content;
    std::vector<std::string> want;
  } cases[] = {
      {"", {}},
      {"a\nb", {"a\n", "b"}},
      {longLine + "\n", {longLine.substr(0, 1023), longLine.substr(1023) + "\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content.size());
    root.Write("/etc/lines", c.content);
    vlibc::SzList list;
    EXPECT_EQ(VLIBCFileReadLines("/etc/lines", list.addr()), 0);
    EXPECT_EQ(Items(list), c.want);
  }
  vlibc::SzList list;
  ClearErr();
  EXPECT_EQ(VLIBCFileReadLines("/etc/absent", list.addr()), -1);
  EXPECT_EQ(VLIBCErrGet(), VLIBC_ERR_OPEN);
  ClearErr();
  EXPECT_EQ(VLIBCFileReadLines(nullptr, list.addr()), -1);
  EXPECT_EQ(VLIBCErrGet(), VLIBC_ERR_BAD_PARAM);
}

TEST(SmallHelpers, SerialPortSetup) {
  int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  int line = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(line, 0);
  struct termios before {};
  ASSERT_EQ(::tcgetattr(line, &before), 0);
  EXPECT_EQ(VLIBCSerialPortSetup(line), 0);
  struct termios t {};
  ASSERT_EQ(::tcgetattr(line, &t), 0);
  EXPECT_EQ(::cfgetispeed(&t), B9600);
  EXPECT_EQ(::cfgetospeed(&t), B9600);
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
  EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(t.c_cflag & (CREAD | CLOCAL), static_cast<tcflag_t>(CREAD | CLOCAL));
  EXPECT_EQ(t.c_iflag, before.c_iflag);
  EXPECT_EQ(t.c_oflag, before.c_oflag);
  ::close(line);
  ::close(master);

  EXPECT_EQ(VLIBCSerialPortSetup(-1), -1);
  // Settings that cannot be applied are not reported as applied.
  int notTty = ::open("/dev/null", O_RDWR);
  EXPECT_EQ(VLIBCSerialPortSetup(notTty), -1);
  ::close(notTty);
}

TEST(SmallHelpers, SysStatusDump) {
  constexpr const char* kTool = "/usr/vorn/sbin/vorn_system_dump";
  struct Case {
    bool present;
    int exitCode;
    int want;
  } cases[] = {{true, 0, 0}, {true, 1, 0}, {true, 255, -1}, {false, 0, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.present) + " " + std::to_string(c.exitCode));
    TestRoot root;
    if (c.present) root.StubTool(kTool, c.exitCode);
    EXPECT_EQ(VORNSysStatusDump(), c.want);
    if (c.present) {
      EXPECT_EQ(root.StubCalls(kTool), (std::vector<std::vector<std::string>>{{"DState"}}));
    }
    EXPECT_EQ(vxm::test::Contains(root.SyslogLines(), std::string("system/system_status_dump:")),
              c.want < 0);
    EXPECT_EQ(
        vxm::test::Contains(root.SyslogLines(), std::string("VLIBCExecl(") + kTool + ") failed"),
        c.want < 0);
  }
}

TEST(SmallHelpers, BannerPrintsTheBuildYear) {
  testing::internal::CaptureStdout();
  VLIBCBannerPrint();
  std::fflush(stdout);
  std::string out = testing::internal::GetCapturedStdout();
  ASSERT_EQ(out.size(), 19u + 4u + 36u + 1u);
  EXPECT_EQ(out.substr(19, 4), "2021");
  EXPECT_EQ(out.back(), '\n');
  for (size_t i = 0; i + 1 < out.size(); ++i) EXPECT_TRUE(std::isprint(out[i])) << i;
}

}  // namespace
