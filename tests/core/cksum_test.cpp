#include "support/cksum.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "platform/io.h"
#include "support/root.h"
#include "vlibc/cksum.h"

namespace {

using vxm::test::TestRoot;
namespace fs = std::filesystem;

constexpr char kDir[] = "/volume1/upd";

struct SampleCase {
  const char* name;
  std::string content;
  int64_t position;  // in
  int rc;
  int64_t outPosition, sample, size;
};

void PrintTo(const SampleCase& c, std::ostream* os) { *os << c.name; }

class SampleTest : public ::testing::TestWithParam<SampleCase> {};

TEST_P(SampleTest, Samples) {
  const SampleCase& c = GetParam();
  TestRoot root;
  root.Write("/f", c.content);
  int64_t position = c.position, sample = -7, size = -7;
  ASSERT_EQ(VLIBCCksumFileSample("/f", &position, &sample, &size), c.rc);
  if (c.rc != 0) return;
  EXPECT_EQ(position, c.outPosition);
  EXPECT_EQ(sample, c.sample);
  EXPECT_EQ(size, c.size);
}

INSTANTIATE_TEST_SUITE_P(
    Files, SampleTest,
    ::testing::Values(
        // Random position: nothing to divide by in an empty file.
        SampleCase{"EmptyRandom", "", -1, 0, 0, 2767, 0},
        SampleCase{"EmptyGiven", "", 40, 0, 0, 2767, 0},
        SampleCase{"TwoBytesAtZero", "\x01\x02", -1, 0, 0, 3, 2},
        SampleCase{"InsideTheFile", "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a", 10 + 2, 0, 2,
                   3 + 4 + 5 + 6, 10},
        SampleCase{"NearTheEndBacksOff", "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a", 10 + 8, 0, 4,
                   5 + 6 + 7 + 8, 10},
        SampleCase{"ShortFileFromStart", "\x01\x02\x03", 3 + 2, 0, 0, 6, 3},
        SampleCase{"BytesAreUnsigned", "\xff\xff\xff\xff\xff", 5 + 0, 0, 0, 4 * 255, 5},
        SampleCase{"PositionBelowSize", "abcdef", 5, 0x3200, 0, 0, 0},
        SampleCase{"PastTheEnd", "abcdef", 6 + 100, 0x0A00, 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Sample, RandomPositionIsInsideAndRepeatable) {
  TestRoot root;
  std::string content;
  for (int i = 0; i < 1000; ++i) content += static_cast<char>(i * 7);
  root.Write("/f", content);
  for (int i = 0; i < 20; ++i) {
    int64_t position = -1, sample = 0, size = 0;
    ASSERT_EQ(VLIBCCksumFileSample("/f", &position, &sample, &size), 0);
    ASSERT_GE(position, 0);
    ASSERT_LE(position, 996);
    // The checker passes size + position back and must find the same sample.
    int64_t again = position + size, sample2 = 0, size2 = 0;
    ASSERT_EQ(VLIBCCksumFileSample("/f", &again, &sample2, &size2), 0);
    EXPECT_EQ(again, position);
    EXPECT_EQ(sample2, sample);
  }
}

TEST(Sample, SpecialFilesAndLinks) {
  TestRoot root;
  int64_t position = -1, sample = 0, size = 0;
  // /dev/null is the host's own character device.
  ASSERT_EQ(VLIBCCksumFileSample("/dev/null", &position, &sample, &size), 0);
  EXPECT_EQ(position, 130);
  EXPECT_EQ(sample, 1814);
  EXPECT_EQ(size, 0);
  ASSERT_EQ(::mkfifo(root.Host("/fifo").c_str(), 0600), 0);
  ASSERT_EQ(VLIBCCksumFileSample("/fifo", &position, &sample, &size), 0);
  EXPECT_EQ(position, 51);
  EXPECT_EQ(sample, 1824);
  // A link is sampled by its own length, not its target's content.
  fs::create_symlink("target-of-17-char", root.Host("/link"));
  position = 17 + 5;
  ASSERT_EQ(VLIBCCksumFileSample("/link", &position, &sample, &size), 0);
  EXPECT_EQ(size, 17);
  EXPECT_EQ(position, 5);
  EXPECT_EQ(sample, 5);
  position = -1;
  EXPECT_EQ(VLIBCCksumFileSample("/missing", &position, &sample, &size), 0x2700);
}

TEST(Sample, SizesBeyondFourGigabytes) {
  TestRoot root;
  root.Write("/big", "");
  const int64_t big = (int64_t{5} << 30) + 3;
  ASSERT_EQ(::truncate(root.Host("/big").c_str(), big), 0);
  int64_t position = big + (int64_t{1} << 32), sample = -1, size = 0;
  ASSERT_EQ(VLIBCCksumFileSample("/big", &position, &sample, &size), 0);
  EXPECT_EQ(size, big);
  EXPECT_EQ(position, int64_t{1} << 32);
  EXPECT_EQ(sample, 0);  // a hole reads as zeros
}

class CheckDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vxm::test::StubCksum(root);
    root.Write(std::string(kDir) + "/zImage", std::string(3000, 'z') + "tail");
    root.Write(std::string(kDir) + "/rd.gz", "ramdisk");
    root.Write(std::string(kDir) + "/empty", "");
    root.Mkdir(std::string(kDir) + "/sub");
    root.Write(std::string(kDir) + "/sub/grub.cfg", "menu");
    fs::create_symlink("zImage", root.Host(std::string(kDir) + "/link"));
    ASSERT_EQ(::mkfifo(root.Host(std::string(kDir) + "/fifo").c_str(), 0600), 0);
  }
  void List(const std::vector<std::string>& names, bool trailer = false) {
    vxm::test::WriteChecksumList(root, kDir, names, trailer);
  }
  std::string Path(const std::string& name) const { return std::string(kDir) + "/" + name; }
  void Append(const std::string& text) const {
    root.Write(Path("checksum.vorn"), root.Read(Path("checksum.vorn")) + text);
  }
  TestRoot root;
};

TEST_F(CheckDirTest, GoodFolderVerifies) {
  List({"zImage", "rd.gz", "empty", "sub/grub.cfg", "link", "fifo"});
  EXPECT_EQ(VLIBCCksumCheckDir(kDir), 0);
  EXPECT_EQ(VORNCksumCheckDir(kDir, 1), 0x3800);  // no trailer
  // One run of the tool with "-o" "3" and the regular files of the list,
  // named from inside the folder.
  auto calls = root.StubCalls("/usr/bin/cksum");
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0], (std::vector<std::string>{"-o", "3", "./zImage", "./rd.gz", "./empty",
                                                "./sub/grub.cfg"}));

  // A folder named relative to the working directory.
  {
    vxm::io::ScopedChdir volume("/volume1");
    ASSERT_TRUE(volume.entered());
    EXPECT_EQ(VLIBCCksumCheckDir("upd"), 0);
  }

  List({"zImage", "rd.gz", "link"}, true);
  EXPECT_EQ(VORNCksumCheckDir(kDir, 1), 0);
  EXPECT_EQ(VORNCksumCheckDir(kDir, 0), 0);
  // Nothing after the trailer is read.
  Append("garbage\n");
  EXPECT_EQ(VORNCksumCheckDir(kDir, 1), 0);
}

// A tool that prints the right line and fails is a failed check, also when
// the caller has the kernel reap its children.
TEST_F(CheckDirTest, FailingToolFailsWhateverTheChildSignal) {
  List({"zImage", "rd.gz"}, true);
  vxm::test::StubCksum(root, 1);
  struct Case {
    const char* what;
    void (*handler)(int);
    int flags;
  } cases[] = {
      {"SIG_DFL", SIG_DFL, 0}, {"SIG_IGN", SIG_IGN, 0}, {"SA_NOCLDWAIT", SIG_DFL, SA_NOCLDWAIT}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    struct sigaction sa {
    }, old{};
    sa.sa_handler = c.handler;
    sa.sa_flags = c.flags;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGCHLD, &sa, &old);
    EXPECT_EQ(VORNCksumCheckDir(kDir, 1), 0x8100);
    EXPECT_EQ(VLIBCCksumCheckDir(kDir), 0x8100);
    ::sigaction(SIGCHLD, &old, nullptr);
  }
}

TEST_F(CheckDirTest, ChangedFilesFail) {
  List({"rd.gz", "zImage"});
  // Same size, one byte changed: the CRC no longer matches.
  root.Write(Path("zImage"), std::string(3000, 'z') + "tAil");
  EXPECT_EQ(VLIBCCksumCheckDir(kDir), 0x3800);
  List({"zImage"});
  root.Write(Path("zImage"), root.Read(Path("zImage")) + "!");
  EXPECT_EQ(VLIBCCksumCheckDir(kDir), 0x3800);
  List({"rd.gz"});
  root.Remove(Path("rd.gz"));
  EXPECT_EQ(VLIBCCksumCheckDir(kDir), 0x3800);
  EXPECT_TRUE(vxm::test::Contains(root.SyslogLines(), "lib/cksum/cksum_check_dir:"));
  EXPECT_TRUE(vxm::test::Contains(root.SyslogLines(), "Failed to get realpath[0x"));
}

TEST_F(CheckDirTest, NamesOutsideTheFolderFail) {
  // A sibling whose name begins with the folder's name is outside it.
  root.Write("/volume1/upd2/zImage", "sibling");
  vxm::test::WriteChecksumList(root, "/volume1/upd2", {"zImage"});
  std::string line = root.Read("/volume1/upd2/checksum.vorn");
  size_t name = line.find("zImage");
  root.Write(Path("checksum.vorn"), line.replace(name, 6, "../upd2/zImage"));
  EXPECT_EQ(VLIBCCksumCheckDir(kDir), 0x3800);
  EXPECT_TRUE(
      vxm::test::Contains(root.SyslogLines(), "Realpath is not compatible with input path"));

  // A link that leads out of the folder.
  fs::create_symlink(root.Host("/volume1/upd2"), root.Host(Path("out")));
  line = root.Read("/volume1/upd2/checksum.vorn");
  root.Write(Path("checksum.vorn"), line.replace(line.find("zImage"), 6, "out/zImage"));
  EXPECT_EQ(VLIBCCksumCheckDir(kDir), 0x3800);

  // The folder itself is not a file inside it.
  List({"zImage"});
  line = root.Read(Path("checksum.vorn"));
  root.Write(Path("checksum.vorn"), line.replace(line.find("zImage"), 6, "."));
  EXPECT_EQ(VLIBCCksumCheckDir(kDir), 0x3800);
}

TEST_F(CheckDirTest, MalformedListsAndTrailers) {
  struct Case {
    const char* name;
    std::vector<std::string> files;  // listed first, with their trailer when trailer
    bool trailer;
    std::string extra;  // appended after the listed lines (or replacing them when no files)
    int trailerRequired;
    int rc;
  };
  for (const Case& c : {
           Case{"OnlyTrailer", {}, false, "#Vorncksum 0 0 0\n", 0, 0x3800},
           Case{"EmptyList", {}, false, "", 0, 0x3800},
           Case{"EmptyLine", {"rd.gz"}, false, "\n", 0, 0x3800},
           Case{"FourFields", {}, false, "1 2 rd.gz 3\n", 0, 0x3800},
           Case{"WrongSums", {"rd.gz"}, false, "#Vorncksum 1 2 3\n", 0, 0x3800},
           Case{"WrongTag", {"rd.gz"}, false, "#Vornsum 7 0 0\n", 0, 0x3800},
           Case{"OtherComment", {"rd.gz"}, false, "# note\n", 0, 0x3800},
           Case{"LongLine", {}, false, std::string(600, 'x') + "\n", 0, 0x3800},
           Case{"PositionBelowSize", {}, false, "1 7 rd.gz 3 0\n", 0, 0x3200},
       }) {
    SCOPED_TRACE(c.name);
    if (c.files.empty())
      root.Write(Path("checksum.vorn"), c.extra);
    else {
      List(c.files, c.trailer);
      Append(c.extra);
    }
    EXPECT_EQ(VORNCksumCheckDir(kDir, c.trailerRequired), c.rc);
  }
  // A blank-separated trailer with its sums written after a good line.
  List({"rd.gz"}, true);
  std::string list = root.Read(Path("checksum.vorn"));
  root.Write(Path("checksum.vorn"), list.replace(list.find("#Vorncksum"), 10, "#  \tVorncksum"));
  EXPECT_EQ(VORNCksumCheckDir(kDir, 1), 0);
}

TEST_F(CheckDirTest, MissingListToolFailureAndBadFolder) {
  EXPECT_EQ(VLIBCCksumCheckDir(kDir), 0x0900);
  EXPECT_EQ(VLIBCCksumCheckDir(nullptr), 0x3100);
  EXPECT_EQ(VLIBCCksumCheckDir(""), 0x3100);
  List({"rd.gz"});
  root.StubTool("/usr/bin/cksum", 1);
  EXPECT_EQ(VLIBCCksumCheckDir(kDir), 0x8100);
  root.Remove("/usr/bin/cksum");
  EXPECT_EQ(VLIBCCksumCheckDir(kDir), 0x8100);
}

// One cksum answers many lines; whatever it answers, each line is judged by
// the words of its own file, and the first failing line gives the result.
TEST_F(CheckDirTest, ManyLinesShareOneToolRun) {
  struct Case {
    const char* name;
    int files;
    const char* prefix;  // of the names, before the file's number
    size_t nameLength;   // names padded to this length
    std::string tool;    // the stub's script after "-o 3" is shifted away; "" the kit's stub
    int changed;         // a file rewritten (same size) after the list was written, or -1
    int rc;
    size_t calls;
  };
  for (const Case& c : {
           Case{"one run for 600 files", 600, "f", 0, "", -1, 0, 1},
           // Long names fill the argument list of one run before its count.
           Case{"two runs for long names", 1100, "f", 250, "", -1, 0, 2},
           Case{"a change in the second run", 1100, "f", 250, "", 1099, 0x3800, 2},
           Case{"a tool that answers only its first file", 20, "f", 0, "exec cksum \"$1\"", -1, 0,
                21},
           Case{"answers in another order", 20, "f", 0,
                "r=; for f; do r=\"$f $r\"; done; exec cksum $r", -1, 0, 21},
           // A name that looks like an option stays a name.
           Case{"a name that begins with '-'", 2, "-f", 0,
                "case $1 in -*) exit 2;; esac; exec cksum \"$@\"", -1, 0, 1},
           Case{"a tool that fails on one file", 20, "f", 0,
                "for f; do case $f in */f7) exit 1;; esac; done; exec cksum \"$@\"", -1, 0x8100, 9},
       }) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> names;
    for (int i = 0; i < c.files; ++i) {
      std::string name = c.prefix + std::to_string(i);
      if (name.size() < c.nameLength)
        name += "." + std::string(c.nameLength - name.size() - 1, 'x');
      names.push_back(name);
      root.Write(Path(name), "file " + std::to_string(i));
    }
    if (c.tool.empty()) {
      vxm::test::StubCksum(root);
    } else {
      TestRoot::Stub stub;
      stub.script = "shift 2\n" + c.tool;
      root.StubTool("/usr/bin/cksum", stub);
    }
    List(names);
    if (c.changed >= 0) {
      std::string text = "file " + std::to_string(c.changed);
      text.back() = '!';
      root.Write(Path(names[static_cast<size_t>(c.changed)]), text);
    }
    root.Remove("/.emu/calls/cksum");
    EXPECT_EQ(VLIBCCksumCheckDir(kDir), c.rc);
    EXPECT_EQ(root.StubCalls("/usr/bin/cksum").size(), c.calls);
    for (const std::string& n : names) root.Remove(Path(n));
  }
}

TEST_F(CheckDirTest, BlockDeviceLine) {
  if (::mknod(root.Host(Path("sda")).c_str(), S_IFBLK | 0600, ::makedev(8, 0)) != 0)
    GTEST_SKIP() << "cannot make a block device here";
  root.Write(Path("checksum.vorn"), "0 0 sda 117 2552\n");
  EXPECT_EQ(VLIBCCksumCheckDir(kDir), 0);
  root.Write(Path("checksum.vorn"), "0 0 sda 117 2553\n");
  EXPECT_EQ(VLIBCCksumCheckDir(kDir), 0x3800);
}

}  // namespace
