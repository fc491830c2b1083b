/*
 * Checks the functions that read and write key=value settings files: single keys, whole files into
 * hashes, and blocks under a [section] header. Readers get literal contents under a TestRoot and
 * are judged by return code, value and the code from VLIBCErrGet. Writers are judged by the file
 * they leave, and several tests hold them to common rules: a refused or failed write keeps the old
 * contents, no temporary file stays beside the target, and an existing file keeps its mode. Calls
 * that could block on a FIFO run in a child with a time limit.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "support/child.h"
#include "support/root.h"
#include "vlibc/errstate.h"
#include "vlibc/file.h"
#include "vlibc/szhash.h"
#include "vlibc/szlist.h"

namespace {

using vxm::test::TestRoot;
namespace fs = std::filesystem;

constexpr char kConf[] = "/etc/test.conf";

// Entries next to the file that a rewrite may have left ("test.conf.XXXXXX").
std::vector<std::string> TempLeftovers(const TestRoot& root, const std::string& path = kConf) {
  std::vector<std::string> out;
  fs::path host = root.Host(path);
  // The final dot keeps the file itself out of the result: test.conf does not start with
  // "test.conf.", while a name such as test.conf.Ab12Cd does.
  std::string prefix = host.filename().string() + ".";
  for (const auto& e : fs::directory_iterator(host.parent_path()))
    if (e.path().filename().string().rfind(prefix, 0) == 0) out.push_back(e.path().string());
  return out;
}

// A positive rc is the length of the value plus its closing zero byte, so abc gives 4; 0 means no
// value and -1 an error. The error code is compared only when rc is 0 or less, because a success
// leaves an older code standing.
struct GetCase {
  const char* name;
  const char* content;
  const char* key;
  int flags;
  int size;  // -1: a NULL buffer of size 0
  int rc;
  const char* value;  // expected when rc > 0
  int err;            // expected when rc <= 0
};

// Test names in ctest show the case, not its bytes.
void PrintTo(const GetCase& c, std::ostream* os) { *os << c.name; }

class GetKeyValueTest : public ::testing::TestWithParam<GetCase> {};

TEST_P(GetKeyValueTest, Reads) {
  const GetCase& c = GetParam();
  TestRoot root;
  root.Write(kConf, c.content);
  char buf[64] = "untouched";
  int rc = c.size < 0 ? VLIBCFileGetKeyValue(kConf, c.key, nullptr, 0, c.flags)
                      : VLIBCFileGetKeyValue(kConf, c.key, buf, c.size, c.flags);
  EXPECT_EQ(rc, c.rc);
  // A size query has no buffer to look at, so its return code is the whole result.
  if (rc > 0 && c.size >= 0) {
    EXPECT_STREQ(buf, c.value);
  }
  if (rc <= 0) {
    EXPECT_EQ(VLIBCErrGet(), c.err);
  }
}

// Quotes go only as a pair around the value: k="" is left empty and counts as no value, while a
// lone quote stays and gives 2. A # opens a comment only as the first character of the line, so "
// #k=1" holds the key #k. For abc a buffer of 3 fails with 0x0100 and one of 4 is enough, since
// the zero byte needs room. With VLIBC_FILE_KV_LAST, k=1 followed by an empty k= still gives 1.
INSTANTIATE_TEST_SUITE_P(
    Lines, GetKeyValueTest,
    ::testing::Values(
        GetCase{"FurtherEquals", "key=value=more\n", "key", 0, 64, 11, "value=more", 0},
        GetCase{"QuotedWithBlank", "k=\"a b\" \n", "k", 0, 64, 4, "a b", 0},
        GetCase{"TwoQuotesAreNoValue", "k=\"\"\n", "k", 0, 64, 0, "", 0x2000},
        GetCase{"SingleQuoteStays", "k=\"\n", "k", 0, 64, 2, "\"", 0},
        GetCase{"QuotesInsideKept", "k=a\"b\"\n", "k", 0, 64, 5, "a\"b\"", 0},
        GetCase{"CommentsNeverMatch", "#k=1\n;k=2\n", "k", 0, 64, 0, "", 0x2000},
        GetCase{"CommentKeyAfterBlanks", "  #k=1\n", "#k", 0, 64, 2, "1", 0},
        GetCase{"KeysCompareWhole", "version=1\n", "ver", 0, 64, 0, "", 0x2000},
        GetCase{"KeysCompareCase", "Ver=1\n", "ver", 0, 64, 0, "", 0x2000},
        GetCase{"TrimmedKey", " \tk \t= v \r\n", "k", 0, 64, 2, "v", 0},
        GetCase{"LineWithoutEquals", "k\nk=2\n", "k", 0, 64, 2, "2", 0},
        GetCase{"NoFinalNewline", "a=1\nk=v", "k", 0, 64, 2, "v", 0},
        GetCase{"ExactBufferTooSmall", "k=abc\n", "k", 0, 3, -1, "", 0x0100},
        GetCase{"BufferOfLengthPlusOne", "k=abc\n", "k", 0, 4, 4, "abc", 0},
        GetCase{"SizeQuery", "k=abc\n", "k", 0, -1, 4, "", 0},
        GetCase{"FirstMatch", "k=1\nk=2\n", "k", 0, 64, 2, "1", 0},
        GetCase{"LastMatch", "k=1\nk=2\n", "k", VLIBC_FILE_KV_LAST, 64, 2, "2", 0},
        // The first matching line decides, valued or not.
        GetCase{"FirstMatchEmpty", "k=\nk=2\n", "k", 0, 64, 0, "", 0x2000},
        // A later line without a value does not hide the last valued one.
        GetCase{"LastMatchSkipsEmpty", "k=1\nk=  \n", "k", VLIBC_FILE_KV_LAST, 64, 2, "1", 0},
        GetCase{"NegativeFlags", "k=1\n", "k", -1, 64, -1, "", 0x0D00}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GetKeyValue, BadParametersAndUnreadableFiles) {
  TestRoot root;
  root.Write(kConf, "k=1\n");
  root.Mkdir("/etc/dir.conf");
  char buf[8];
  // A null buffer is accepted together with size 0, as a query; with size 8 it is a bad parameter.
  EXPECT_EQ(VLIBCFileGetKeyValue(kConf, "k", nullptr, 8, 0), -1);
  EXPECT_EQ(VLIBCErrGet(), 0x0D00);
  EXPECT_EQ(VLIBCFileGetKeyValue(nullptr, "k", buf, 8, 0), -1);
  EXPECT_EQ(VLIBCErrGet(), 0x0D00);
  EXPECT_EQ(VLIBCFileGetKeyValue("/etc/missing.conf", "k", buf, 8, 0), -1);
  EXPECT_EQ(VLIBCErrGet(), 0x0900);
  // A directory gives the same code as a missing file, so a caller cannot tell the two apart by
  // VLIBCErrGet.
  EXPECT_EQ(VLIBCFileGetKeyValue("/etc/dir.conf", "k", buf, 8, 0), -1);
  EXPECT_EQ(VLIBCErrGet(), 0x0900);
}

TEST(GetKeyValue, LinesOfAnyLength) {
  TestRoot root;
  // The long pad line in front has to be passed over as one line before k is found, and the result
  // is 200001, the value and its zero byte.
  std::string big(200000, 'x');
  root.Write(kConf, "pad=" + big + "\nk=" + big + "\n");
  std::vector<char> buf(big.size() + 1);
  EXPECT_EQ(VLIBCFileGetKeyValue(kConf, "k", buf.data(), static_cast<int>(buf.size()), 0),
            static_cast<int>(big.size() + 1));
  EXPECT_EQ(std::string(buf.data()), big);
}

TEST(CheckKeyValue, ComparesIgnoringCaseAndFallsBack) {
  TestRoot root;
  root.Write(kConf, "a=YES\nb=no\nlong=" + std::string(600, 'y') + "\n");
  // The last argument is the answer for an absent key alone: absent gives 7, but a missing file
  // gives 0.
  EXPECT_EQ(VLIBCFileCheckKeyValue(kConf, "a", "yes", 7), 1);
  EXPECT_EQ(VLIBCFileCheckKeyValue(kConf, "b", "yes", 7), 0);
  EXPECT_EQ(VLIBCFileCheckKeyValue(kConf, "absent", "yes", 7), 7);
  // A value that does not fit 512 bytes is a failed read, so 0.
  EXPECT_EQ(VLIBCFileCheckKeyValue(kConf, "long", "yes", 7), 0);
  EXPECT_EQ(VLIBCFileCheckKeyValue("/etc/missing.conf", "a", "yes", 7), 0);
  // The searched text stops before the line number, so code may move inside the library without
  // breaking this check.
  EXPECT_TRUE(
      vxm::test::Contains(root.SyslogLines(), "VLIBCFileGetKeyValue(a) failed [0x0900 file_kv:"));
}

TEST(GetKeys, AllPairsOrWantedKeysFirstOccurrence) {
  TestRoot root;
  root.Write(kConf,
             "# comment=1\n"
             "a=1\n"
             "b = \"two\" \n"
             "a=3\n"
             "empty=\n"
             "noequals\n"
             "==c=x=y\n");
  vlibc::SzHash all;
  // Three keys are counted, not four lines: a=1 and a=3 share one entry, b and c add one each, and
  // the comment, empty= and noequals store nothing.
  EXPECT_EQ(VLIBCFileGetKeys(kConf, nullptr, all.addr(), "="), 3);
  EXPECT_STREQ(all["a"], "3");  // a later line replaces
  EXPECT_STREQ(all["b"], "two");
  EXPECT_STREQ(all["c"], "x=y");  // empty leading fields skipped
  EXPECT_EQ(all["empty"], nullptr);
  EXPECT_EQ(all["# comment"], nullptr);

  vlibc::SzList wanted;
  VLIBCSzListPush(wanted.addr(), "a");
  VLIBCSzListPush(wanted.addr(), "missing");
  vlibc::SzHash some;
  // A list of wanted keys turns the rule for duplicates round: a keeps 1 from its first line,
  // where the call without a list ended with 3. A wanted key that the file lacks is not counted
  // and is no error.
  EXPECT_EQ(VLIBCFileGetKeys(kConf, wanted.get(), some.addr(), "="), 1);
  EXPECT_STREQ(some["a"], "1");  // first occurrence wins
  EXPECT_EQ(some["b"], nullptr);
  EXPECT_EQ(wanted.count(), 2);  // the caller's list is left alone

  root.Write("/etc/blank.conf", "  name\tvalue one \n");
  vlibc::SzHash blank;
  // The separators are a set of characters, and the first run of them after the key ends it: the
  // tab splits name from "value one", whose inner blank stays while the outer ones are trimmed.
  EXPECT_EQ(VLIBCFileGetKeys("/etc/blank.conf", nullptr, blank.addr(), " \t"), 1);
  EXPECT_STREQ(blank["name"], "value one");

  EXPECT_EQ(VLIBCFileGetKeys(kConf, nullptr, all.addr(), nullptr), -1);
  EXPECT_EQ(VLIBCErrGet(), 0x0D00);
  EXPECT_EQ(VLIBCFileGetKeys("/etc/missing.conf", nullptr, all.addr(), "="), -1);
  EXPECT_EQ(VLIBCErrGet(), 0x0900);
}

TEST(GetPair, StoresEveryPairLaterLinesWin) {
  TestRoot root;
  root.Write(kConf, ";x=0\na=1\nnoequals\n=nokey\nempty=\na = \"2\"");
  vlibc::SzHash h;
  // The two pairs are a and empty. The second a replaces the first and loses its quotes, even on a
  // last line without a newline; a line without = or without a key is dropped.
  EXPECT_EQ(VLIBCFileGetPair(kConf, h.addr()), 2);
  EXPECT_STREQ(h["a"], "2");
  EXPECT_STREQ(h["empty"], "");  // unlike the single-key reader
  EXPECT_EQ(h[";x"], nullptr);
  EXPECT_EQ(VLIBCFileGetPair("/etc/missing.conf", h.addr()), -1);
  EXPECT_EQ(VLIBCErrGet(), 0x0900);
}

TEST(Sections, GetSectionReadsOnlyThatSection) {
  TestRoot root;
  root.Write(kConf, "top=0\n[one]\na=1\n[two]\nb=2\n#c=3\n\nplain\n[three]\nc=3\n[two]\nd=4\n");
  vlibc::SzHash h;
  // Between [two] and [three] stand b=2, #c=3, a blank line and plain, of which two are pairs. The
  // second [two] further down is not read, so d stays out.
  EXPECT_EQ(VLIBCFileGetSection(kConf, "two", h.addr()), 2);
  EXPECT_STREQ(h["b"], "2");
  EXPECT_STREQ(h["#c"], "3");  // comments are not special inside a section
  EXPECT_EQ(h["a"], nullptr);
  EXPECT_EQ(h["c"], nullptr);
  EXPECT_EQ(h["d"], nullptr);  // only the first occurrence

  vlibc::SzHash none;
  // Section names compare whole, so tw does not find two. A section that is not there gives 0,
  // unlike a missing file, which gives -1.
  EXPECT_EQ(VLIBCFileGetSection(kConf, "tw", none.addr()), 0);
  EXPECT_EQ(VLIBCFileGetSection("/etc/missing.conf", "two", none.addr()), -1);
  EXPECT_EQ(VLIBCErrGet(), 0x0900);
}

TEST(Sections, GetSectionValue) {
  TestRoot root;
  root.Write(kConf, "[one]\nkey=value\n[empty]\n[two]\n");
  // Smaller than the value on purpose: value needs 6 bytes, so 4 hold val and the zero byte. The
  // call still returns 0, where VLIBCFileGetKeyValue fails on a short buffer.
  char buf[4];
  EXPECT_EQ(VLIBCFileGetSectionValue(kConf, "one", "key", buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "val");  // cut to the buffer
  EXPECT_EQ(VLIBCFileGetSectionValue(kConf, "one", "other", buf, sizeof buf), -1);
  EXPECT_EQ(VLIBCErrGet(), 0x2000);
  // A section without pairs and a section that does not exist share 0x2200; 0x2000 means that the
  // section has pairs but not this key.
  EXPECT_EQ(VLIBCFileGetSectionValue(kConf, "empty", "key", buf, sizeof buf), -1);
  EXPECT_EQ(VLIBCErrGet(), 0x2200);
  EXPECT_EQ(VLIBCFileGetSectionValue(kConf, "absent", "key", buf, sizeof buf), -1);
  EXPECT_EQ(VLIBCErrGet(), 0x2200);
  EXPECT_EQ(VLIBCFileGetSectionValue(kConf, "one", "key", buf, 0), -1);
  EXPECT_EQ(VLIBCErrGet(), 0x0D00);
  EXPECT_EQ(VLIBCFileGetSectionValue(kConf, nullptr, "key", buf, 4), -1);
  auto lines = root.SyslogLines();
  // The log line quotes the condition that failed and is matched letter for letter, so rewording
  // that condition in the library means changing this text as well.
  EXPECT_TRUE(vxm::test::Contains(lines, "Invaild Argument (0 < cbValue)=[0]"));
  EXPECT_TRUE(vxm::test::Contains(lines, "Invaild Argument (((void *)0) != szSection)=[0]"));
}

TEST(Sections, EnumSection) {
  TestRoot root;
  root.Write(kConf, "[one]\nk=v\n[two] \n[bad]x\n");
  vlibc::SzList l;
  // The names are added behind what the list already holds, and the result is the new length of
  // the list: kept, one and two make 3, while [bad]x is no header because of the text after its
  // bracket.
  VLIBCSzListPush(l.addr(), "kept");
  EXPECT_EQ(VLIBCFileEnumSection(kConf, l.addr()), 3);
  EXPECT_STREQ(l[1], "one");
  EXPECT_STREQ(l[2], "two");

  // The limit for a name lies between 1020 and 1021 characters. One name beyond it fails the whole
  // call, even after a good header such as [one].
  root.Write(kConf, "[one]\n[" + std::string(1021, 'x') + "]\n");
  vlibc::SzList big;
  EXPECT_EQ(VLIBCFileEnumSection(kConf, big.addr()), -1);
  root.Write(kConf, "[" + std::string(1020, 'x') + "]\n");
  vlibc::SzList fits;
  EXPECT_EQ(VLIBCFileEnumSection(kConf, fits.addr()), 1);
}

TEST(Sections, HeaderLineTests) {
  struct Case {
    const char* line;
    int header;
    const char* name;  // nullptr: SectionNameGet gives 0 with an 8-byte buffer
  };
  // The name runs to the last bracket of the line, so [a]b] is named a]b, and only blanks may
  // follow that bracket. [12345678] is a header, but its name needs 9 bytes with the zero byte and
  // the buffer has 8. An empty name is valid.
  for (const Case& c :
       {Case{"[one]\n", 1, "one"}, Case{"[a]b]  \t\n", 1, "a]b"}, Case{"[bad]x\n", 0, nullptr},
        Case{" [one]\n", 0, nullptr}, Case{"[open\n", 0, nullptr}, Case{"[]\n", 1, ""},
        Case{"[12345678]\n", 1, nullptr}}) {
    SCOPED_TRACE(c.line);
    int len = static_cast<int>(std::strlen(c.line));
    EXPECT_EQ(VLIBCFileIsSectionLine(c.line, len), c.header);
    char buf[8];
    EXPECT_EQ(VLIBCFileSectionNameGet(c.line, len, buf, sizeof buf), c.name ? 1 : 0);
    if (c.name) {
      EXPECT_STREQ(buf, c.name);
      EXPECT_EQ(VLIBCFileMatchSection(c.line, len, c.name), 1);
    }
  }
  EXPECT_EQ(VLIBCFileMatchSection("[one]\n", 6, "on"), 0);
  EXPECT_EQ(VLIBCFileMatchSection("[one]\n", 6, "One"), 0);
  // A null line or name gives -1, which keeps a bad call apart from the 0 of a header that does
  // not match.
  EXPECT_EQ(VLIBCFileMatchSection(nullptr, 6, "one"), -1);
  EXPECT_EQ(VLIBCFileMatchSection("[one]\n", 6, nullptr), -1);
}

TEST(LineKeyMatch, KeyBeforeFirstEquals) {
  EXPECT_EQ(VLIBCFileLineKeyMatch(" a \t= 1\n", "a"), 1);
  // The key ends at the first =, so this line has the key a and the value b=c, and asking for a=b
  // finds nothing.
  EXPECT_EQ(VLIBCFileLineKeyMatch("a=b=c\n", "a=b"), 0);
  EXPECT_EQ(VLIBCFileLineKeyMatch("#a=1\n", "#a"), 0);
  EXPECT_EQ(VLIBCFileLineKeyMatch("a\n", "a"), 0);
  EXPECT_EQ(VLIBCFileLineKeyMatch(nullptr, "a"), 0);
}

struct SetCase {
  const char* name;
  const char* before;  // nullptr: the file does not exist
  const char* key;
  const char* value;
  // A null format stands for key, equals sign, value and newline, as the expected texts in the
  // table show.
  const char* format;
  const char* after;
};

void PrintTo(const SetCase& c, std::ostream* os) { *os << c.name; }

class SetKeyValueTest : public ::testing::TestWithParam<SetCase> {};

TEST_P(SetKeyValueTest, Rewrites) {
  const SetCase& c = GetParam();
  TestRoot root;
  if (c.before) root.Write(kConf, c.before);
  // The result is 1 whether the line was replaced, appended or written to a file that did not
  // exist.
  EXPECT_EQ(VLIBCFileSetKeyValue(kConf, c.key, c.value, c.format), 1);
  EXPECT_EQ(root.Read(kConf), c.after);
  EXPECT_TRUE(TempLeftovers(root).empty());
}

// The first match is replaced where it stands and later ones go: x=1, a=1, a=2 with a set to 3
// becomes x=1, a=3. With the default format the text left of = stays, so " a =1" turns into " a
// =3". A last line without a newline gets one before a new pair follows. %% in the format writes
// one %, while %s%n inside a value is written as it is.
INSTANTIATE_TEST_SUITE_P(
    Lines, SetKeyValueTest,
    ::testing::Values(
        SetCase{"ReplacesFirstDropsLater", "x=1\na=1\na=2\n", "a", "3", nullptr, "x=1\na=3\n"},
        SetCase{"KeepsKeyTextAsWritten", " a =1\n", "a", "3", nullptr, " a =3\n"},
        SetCase{"AppendsOnOwnLine", "x=1", "b", "2", nullptr, "x=1\nb=2\n"},
        SetCase{"CreatesMissingFile", nullptr, "b", "2", nullptr, "b=2\n"},
        SetCase{"EmptyFile", "", "b", "2", nullptr, "b=2\n"},
        SetCase{"CallerFormat", "x=1\n", "b", "2", "%s=\"%s\"\n", "x=1\nb=\"2\"\n"},
        SetCase{"PercentInFormat", "", "b", "2", "%s=%s%%\n", "b=2%\n"},
        SetCase{"CommentsAndOthersKept", "#a=1\n;a=1\n[s]\n\nz\n", "a", "3", nullptr,
                "#a=1\n;a=1\n[s]\n\nz\na=3\n"},
        SetCase{"ValueTakenLiterally", "", "b", "%s%n", nullptr, "b=%s%n\n"},
        SetCase{"LastLineReplacedWithoutNewline", "x=1\na=1", "a", "2", nullptr, "x=1\na=2\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SetKeyValue, RefusesWithoutTouchingTheFile) {
  TestRoot root;
  root.Write(kConf, "a=1\n");
  struct Case {
    const char* key;
    const char* value;
    const char* format;
    int err;
  };
  // A line break in a key or value would start a line of its own, so "2\nroot=1" is refused with
  // 0x0D00 before it can add root=1. The refused formats show the rest of the rule: no %d, no
  // third %s, no escaped %%s in the key's place, an = between the two, and a newline at the end.
  for (const Case& c : {Case{"a", "2\nroot=1", nullptr, 0x0D00}, Case{"a\nb", "2", nullptr, 0x0D00},
                        Case{"a", "2", "%s=%d\n", 0x4000}, Case{"a", "2", "%%s=%s\n", 0x4000},
                        Case{"a", "2", "%s=%s", 0x4000}, Case{"a", "2", "%s:%s\n", 0x4000},
                        Case{"a", "2", "%s=%s\n%s", 0x4000}, Case{nullptr, "2", nullptr, 0x0D00}}) {
    SCOPED_TRACE(c.format ? c.format : "default");
    EXPECT_EQ(VLIBCFileSetKeyValue(kConf, c.key, c.value, c.format), -1);
    EXPECT_EQ(VLIBCErrGet(), c.err);
    EXPECT_EQ(root.Read(kConf), "a=1\n");
  }
}

TEST(SetKeyValue, DirectoryAndUnreadablePathsAreLeftAlone) {
  TestRoot root;
  root.Mkdir("/etc/dir.conf");
  EXPECT_EQ(VLIBCFileSetKeyValue("/etc/dir.conf", "a", "1", nullptr), -1);
  EXPECT_EQ(VLIBCErrGet(), 0x0900);
  EXPECT_TRUE(fs::is_directory(root.Host("/etc/dir.conf")));
  EXPECT_TRUE(fs::is_empty(root.Host("/etc/dir.conf")));
  // A temporary file would stand next to the directory, not in it, so the parent folder is
  // searched as well.
  EXPECT_TRUE(TempLeftovers(root, "/etc/dir.conf").empty());

  // A link to itself cannot be read for a reason other than absence: the
  // writer must not replace it.
  fs::create_symlink("loop.conf", root.Host("/etc/loop.conf"));
  EXPECT_EQ(VLIBCFileSetKeyValue("/etc/loop.conf", "a", "1", nullptr), -1);
  EXPECT_EQ(VLIBCErrGet(), 0x0900);
  EXPECT_TRUE(fs::is_symlink(root.Host("/etc/loop.conf")));
  EXPECT_EQ(VLIBCFileSetKeys("/etc/loop.conf", vlibc::SzHash().addr(), nullptr, nullptr), -1);
  EXPECT_TRUE(fs::is_symlink(root.Host("/etc/loop.conf")));

  // A missing folder: nothing can be created.
  EXPECT_EQ(VLIBCFileSetKeyValue("/etc/nodir/x.conf", "a", "1", nullptr), -1);
  EXPECT_EQ(VLIBCErrGet(), 0x0900);
}

TEST(SetKeyValue, DanglingLinkIsReplacedNotFollowed) {
  TestRoot root;
  // The target does not exist, so the file counts as absent and is created. The new file takes the
  // place of the link, and nothing appears under /var.
  fs::create_symlink(root.Host("/var/target.conf"), root.Host(kConf));
  EXPECT_EQ(VLIBCFileSetKeyValue(kConf, "a", "1", nullptr), 1);
  EXPECT_FALSE(root.Exists("/var/target.conf"));
  EXPECT_FALSE(fs::is_symlink(root.Host(kConf)));
  EXPECT_EQ(root.Read(kConf), "a=1\n");
}

// A FIFO planted in a file's place (anyone may, in /tmp) is never waited
// on: the readers refuse it, the writers put a file of their own there.
TEST(KeyValueFiles, AFifoIsNeitherWaitedOnNorRead) {
  struct Case {
    const char* name;
    std::function<int()> call;
    int rc;
    const char* after;  // nullptr: the FIFO stays
  };
  const Case cases[] = {
      {"GetKeyValue", [] { return VLIBCFileGetKeyValue(kConf, "a", nullptr, 0, 0); }, -1, nullptr},
      {"GetPair", [] { return VLIBCFileGetPair(kConf, vlibc::SzHash().addr()); }, -1, nullptr},
      {"SetKeyValue", [] { return VLIBCFileSetKeyValue(kConf, "a", "1", nullptr); }, 1, "a=1\n"},
      {"SetKeys",
       [] {
         vlibc::SzHash set;
         VLIBCSzHashSetValue(set.addr(), "a", "1");
         return VLIBCFileSetKeys(kConf, set.addr(), nullptr, nullptr);
       },
       1, "a=1\n"},
      {"SetPair",
       [] {
         vlibc::SzHash set;
         VLIBCSzHashSetValue(set.addr(), "a", "1");
         // Success is 0 for this function, while the two writers above return 1 for one changed
         // key.
         return VLIBCFileSetPair(kConf, set.get(), nullptr);
       },
       0, "a=1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestRoot root;
    // mkfifo makes no folders, so /etc has to exist in the fresh root first.
    fs::create_directories(fs::path(root.Host(kConf)).parent_path());
    ASSERT_EQ(::mkfifo(root.Host(kConf).c_str(), 0666), 0);
    std::string failure = vxm::test::RunInChild(
        [&] {
          int rc = c.call();
          if (rc != c.rc) return "returned " + std::to_string(rc);
          // The error state set by the call exists only in the child, so it is checked here and
          // travels back as text.
          if (rc < 0 && VLIBCErrGet() != 0x0900) return "error " + std::to_string(VLIBCErrGet());
          return std::string();
        },
        std::chrono::seconds(10));
    EXPECT_EQ(failure, "");
    if (c.after) {
      // Read only once it is a file: reading a FIFO would hang the test.
      ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(root.Host(kConf))));
      EXPECT_EQ(root.Read(kConf), c.after);
    } else {
      EXPECT_TRUE(fs::is_fifo(root.Host(kConf)));
    }
    EXPECT_TRUE(TempLeftovers(root).empty());
  }
}

TEST(SetKeyValue, KeepsOwnerAndModeAndCreatesWithDefaults) {
  TestRoot root;
  root.Write(kConf, "a=1\n", 0640);
  // Giving a file to another owner takes root, so this assertion ends the test for other users.
  // The ids differ from root's, which shows that the rewritten file takes over its owner and does
  // not just get the writer's.
  ASSERT_EQ(::chown(root.Host(kConf).c_str(), 1234, 5678), 0);
  EXPECT_EQ(VLIBCFileSetKeyValue(kConf, "a", "2", nullptr), 1);
  struct stat st;
  ASSERT_EQ(::stat(root.Host(kConf).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(st.st_uid, 1234u);
  EXPECT_EQ(st.st_gid, 5678u);

  // Set by hand so that the expected mode does not depend on the shell that started the test; the
  // old mask is put back below.
  mode_t mask = ::umask(022);
  EXPECT_EQ(VLIBCFileSetKeyValue("/etc/new.conf", "a", "1", nullptr), 1);
  ASSERT_EQ(::stat(root.Host("/etc/new.conf").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  ::umask(mask);
}

// Writes past the limit fail with EFBIG, as on a full disk.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    // By default SIGXFSZ ends the process at the first write past the limit; ignored, it lets the
    // write return an error that the code under test can handle.
    old_ = ::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    struct rlimit lim = saved_;
    // Only the soft limit is lowered. The hard one stays, so the destructor may raise the limit
    // again without privileges.
    lim.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &lim);
  }
  // The limit goes back before the signal does; in the other order a write in between could end
  // the process.
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    ::signal(SIGXFSZ, old_);
  }

 private:
  struct rlimit saved_;
  sighandler_t old_;
};

TEST(Rewrite, FailureMidwayKeepsOldFileAndRemovesTemporary) {
  TestRoot root;
  std::string old;
  // Each line has at least 11 bytes, so the file is over 55000 bytes long and the limit of 4096
  // strikes in the middle of the copy. The key to change, key4999, stands in the last line.
  for (int i = 0; i < 5000; ++i) old += "key" + std::to_string(i) + "=value\n";
  root.Write(kConf, old);
  vlibc::SzHash set;
  VLIBCSzHashSetValue(set.addr(), "key4999", "new");
  vlibc::SzHash pairs;
  // VLIBCFileSetPair writes nothing but the hash, so the hash itself must exceed the limit: 2000
  // lines of 9 bytes or more are at least 18000.
  for (int i = 0; i < 2000; ++i)
    VLIBCSzHashSetValue(pairs.addr(), ("k" + std::to_string(i)).c_str(), "value");
  {
    // Lives in its own block so that the limit is gone before the checks below read the file and
    // report.
    FileSizeLimit limit(4096);
    EXPECT_EQ(VLIBCFileSetKeyValue(kConf, "key4999", "new", nullptr), -1);
    EXPECT_EQ(VLIBCErrGet(), 0x0B00);
    EXPECT_EQ(VLIBCFileSetKeys(kConf, set.addr(), nullptr, nullptr), -1);
    EXPECT_EQ(VLIBCErrGet(), 0x0B00);
    EXPECT_EQ(VLIBCFileSetPair(kConf, pairs.get(), nullptr), -1);
    EXPECT_EQ(VLIBCErrGet(), 0x0B00);
  }
  EXPECT_EQ(root.Read(kConf), old);
  EXPECT_TRUE(TempLeftovers(root).empty());
}

TEST(Rewrite, LongLinesAreCopiedWhole) {
  TestRoot root;
  // The line is far longer than the one to change and has to come through both writers unsplit and
  // uncut, or the comparison of the whole file fails.
  std::string big = "blob=" + std::string(300000, 'b') + "\n";
  root.Write(kConf, big + "a=1\n");
  EXPECT_EQ(VLIBCFileSetKeyValue(kConf, "a", "2", nullptr), 1);
  EXPECT_EQ(root.Read(kConf), big + "a=2\n");
  vlibc::SzHash set;
  VLIBCSzHashSetValue(set.addr(), "a", "3");
  EXPECT_EQ(VLIBCFileSetKeys(kConf, set.addr(), nullptr, nullptr), 1);
  EXPECT_EQ(root.Read(kConf), big + "a=3\n");
}

TEST(SetKeys, ReplacesFirstLineOnlyAndEmptiesTheHashes) {
  TestRoot root;
  root.Write(kConf, "a=1\na=2\n");
  vlibc::SzHash set;
  VLIBCSzHashSetValue(set.addr(), "a", "3");
  EXPECT_EQ(VLIBCFileSetKeys(kConf, set.addr(), nullptr, nullptr), 1);
  // The second a stays, unlike with VLIBCFileSetKeyValue, which drops later lines of the same key.
  EXPECT_EQ(root.Read(kConf), "a=3\na=2\n");
  // Keys that were written leave the caller's hash, so it has to be filled again before another
  // call.
  EXPECT_EQ(set.get()->count, 0);
}

TEST(SetKeys, SetsRemovesAndAppends) {
  TestRoot root;
  root.Write(kConf, "# a=1\n  #b=1\n\n x = 1 \ngone=1\nkeep=1\nnoequals\n=v\n\"q\"=1\nlast=1",
             0600);
  vlibc::SzHash set;
  VLIBCSzHashSetValue(set.addr(), "x", "2");
  VLIBCSzHashSetValue(set.addr(), "q", "2");
  VLIBCSzHashSetValue(set.addr(), "new", "3");
  vlibc::SzHash remove;
  VLIBCSzHashSetValue(remove.addr(), "gone", "");
  VLIBCSzHashSetValue(remove.addr(), "absent", "");
  // Four changes are counted: x and q replaced, new appended, gone removed; absent adds nothing. A
  // replaced line is written anew in the given format, so " x = 1 " loses its blanks, and "q" in
  // quotes is found as q and written without them.
  EXPECT_EQ(VLIBCFileSetKeys(kConf, set.addr(), remove.addr(), "%s=\"%s\"\n"), 4);
  EXPECT_EQ(root.Read(kConf),
            "# a=1\n  #b=1\n\nx=\"2\"\nkeep=1\nnoequals\n=v\nq=\"2\"\nlast=1\nnew=\"3\"\n");
  EXPECT_EQ(set.get()->count, 0);
  // Only the keys the file did not hold remain.
  EXPECT_EQ(remove.get()->count, 1);
  EXPECT_NE(remove["absent"], nullptr);
  struct stat st;
  ASSERT_EQ(::stat(root.Host(kConf).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_TRUE(TempLeftovers(root).empty());
}

TEST(SetKeys, NewFileAndRefusals) {
  TestRoot root;
  // A mask of 077 takes all bits from group and others, so the 0644 checked below shows that
  // VLIBCFileSetKeys gives a new file its mode whatever the mask.
  mode_t mask = ::umask(077);
  vlibc::SzHash set;
  VLIBCSzHashSetValue(set.addr(), "a", "1");
  EXPECT_EQ(VLIBCFileSetKeys(kConf, set.addr(), nullptr, nullptr), 1);
  ::umask(mask);
  EXPECT_EQ(root.Read(kConf), "a=1\n");
  struct stat st;
  ASSERT_EQ(::stat(root.Host(kConf).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  EXPECT_EQ(st.st_uid, ::getuid());

  // Written as it is, this value would add c=2 as a pair of its own.
  VLIBCSzHashSetValue(set.addr(), "b", "1\nc=2");
  EXPECT_EQ(VLIBCFileSetKeys(kConf, set.addr(), nullptr, nullptr), -1);
  EXPECT_EQ(VLIBCErrGet(), 0x0D00);
  // A fresh hash with a plain value, so that the 0x4000 can come from the format alone.
  vlibc::SzHash ok;
  VLIBCSzHashSetValue(ok.addr(), "b", "1");
  EXPECT_EQ(VLIBCFileSetKeys(kConf, ok.addr(), nullptr, "%s %s\n"), -1);
  EXPECT_EQ(VLIBCErrGet(), 0x4000);
  root.Mkdir("/etc/dir.conf");
  EXPECT_EQ(VLIBCFileSetKeys("/etc/dir.conf", ok.addr(), nullptr, nullptr), -1);
  EXPECT_EQ(VLIBCErrGet(), 0x0900);
  EXPECT_EQ(root.Read(kConf), "a=1\n");
}

TEST(SetPair, ReplacesWholeFileKeepingMode) {
  TestRoot root;
  root.Write(kConf, "old=1\n", 0600);
  vlibc::SzHash h;
  VLIBCSzHashSetValue(h.addr(), "a", "1");
  VLIBCSzHashSetValue(h.addr(), "b", "two words");
  EXPECT_EQ(VLIBCFileSetPair(kConf, h.get(), "%s=\"%s\"\n"), 0);
  vlibc::SzHash back;
  // Reading the file back compares the pairs without relying on the order in which the hash was
  // written. The count of 2 and the missing old show that nothing of the former contents was
  // merged in.
  EXPECT_EQ(VLIBCFileGetPair(kConf, back.addr()), 2);
  EXPECT_STREQ(back["a"], "1");
  EXPECT_STREQ(back["b"], "two words");
  EXPECT_EQ(back["old"], nullptr);
  struct stat st;
  ASSERT_EQ(::stat(root.Host(kConf).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_TRUE(TempLeftovers(root).empty());

  VLIBCSzHashSetValue(h.addr(), "c", "x\ninjected=1");
  EXPECT_EQ(VLIBCFileSetPair(kConf, h.get(), nullptr), -1);
  EXPECT_EQ(VLIBCErrGet(), 0x0D00);
  // Still two pairs: the refused value left neither c nor injected in the file.
  EXPECT_EQ(VLIBCFileGetPair(kConf, back.addr()), 2);
}

}  // namespace
