// Command lines against mode, return value, progress record and log lines,
// and the patch directory derived from the program's path.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <optional>
#include <string>
#include <vector>

#include "support/root.h"
#include "updater/machine.h"
#include "updater/run.h"
#include "updater/updater.h"
#include "updater/updater_globals.h"

namespace {

using updt_test::HasLine;
using updt_test::MakeMachine;
using updt_test::RunMain;
using vxm::test::TestRoot;

constexpr int kAny = 1000;  // the return value is not part of the case

struct Case {
  std::vector<std::string> args;
  bool initrd;
  bool emmc;
  std::optional<UPDTMode> mode;  // none: the parser ends the run
  int rc;
  const char* progress;  // nullptr: no progress file
  const char* line;      // a syslog line that must appear
  const char* volume = nullptr;
};

const Case kCases[] = {
    {{"-h"}, true, false, {}, 0, nullptr, "Start of the updater..."},
    {{"-f", "x"}, true, false, {}, -1, "A:-21:      ", "updater: invalid option [f]"},
    {{"-b", "1"}, true, false, {}, -1, "A:-21:      ", "updater: invalid option [b]"},
    {{"-f"}, true, false, {}, -1, "A:-21:      ", "updater: invalid option [?]"},
    {{"-z"}, true, false, {}, -1, "A:-21:      ", "updater: invalid option [?]"},
    {{"-k", "later"},
     true,
     false,
     {},
     -1,
     "A:-21:      ",
     "updater: invalid option for -k [pre/post]"},
    {{"-g", "-h", "-z"}, true, false, {}, 0, nullptr, "Start of the updater..."},
    {{"-v", "/volume1/a-name-of-forty-characters-long"},
     true,
     false,
     {},
     -1,
     "A:-21:      ",
     "updater: invalid option [v]"},
    {{"-l", "english"}, true, false, UPDTMode::kUpdate, kAny, nullptr, nullptr},
    {{"-l", "englishx"}, true, false, {}, -1, "A:-21:      ", "updater: invalid option [l]"},
    {{"-k", "post"}, true, false, UPDTMode::kHooks, 0, nullptr, "Start of the updater..."},
    {{"-k", "pre", "-g"},
     false,
     false,
     UPDTMode::kUpdate,
     0,
     "R:0:        ",
     "Congratulations!! The update has been completed!! Do configupdate when next bootup."},
    {{"-d", "/volume1/upd@te"},
     true,
     false,
     UPDTMode::kRefused,
     -1,
     nullptr,
     "Bad parameters: is network install: 0"},
    {{"-d", "/volume1/upd@te"},
     false,
     false,
     UPDTMode::kOnDiskCheck,
     5,
     nullptr,
     "fail to mount root partition at /tmpRoot"},
    {{"-a", "/mnt"},
     true,
     false,
     UPDTMode::kRecoveryCheck,
     -1,
     nullptr,
     "fail to verify recover patch at /mnt/.vorn/patch"},
    {{"-a", "/mnt", "-d", "/volume2"}, true, false, UPDTMode::kRefused, -1, nullptr, nullptr},
    {{"-p", "-k", "pre"}, true, false, UPDTMode::kPreUpdateCheck, kAny, nullptr, nullptr},
    {{"-p", "-g"}, false, false, UPDTMode::kUpdate, 0, "R:0:        ", nullptr},
    {{"-g", "-s"}, true, false, UPDTMode::kUpdate, 0, "S:0:        ", nullptr, "/volume1"},
    {{"-g", "-v", "/volume2"}, true, true, UPDTMode::kUpdate, kAny, nullptr, nullptr, "/volume2"},
    {{"-v", "/volume2", "-g"}, true, true, UPDTMode::kUpdate, kAny, nullptr, nullptr, "/tmp"},
    {{"-v", "/volume2", "-g"}, true, false, UPDTMode::kUpdate, kAny, nullptr, nullptr, "/volume2"},
};

std::string CaseName(const Case& c) {
  std::string s;
  for (const std::string& a : c.args) s += a + " ";
  return s + (c.initrd ? "(initrd)" : "(network install)") + (c.emmc ? " emmc" : "");
}

TEST(CommandLine, ModeReturnProgressAndLog) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(CaseName(c));
    TestRoot root;
    MakeMachine(root, {.initrd = c.initrd, .emmc = c.emmc});

    // The mode, from a parse of its own.
    if (c.mode) {
      std::vector<std::string> words{"/volume1/upd@te/updater"};
      words.insert(words.end(), c.args.begin(), c.args.end());
      std::vector<char*> argv;
      for (std::string& w : words) argv.push_back(w.data());
      argv.push_back(nullptr);
      UPDTResetSettings();
      gblEmmcBoot = c.emmc;
      UPDTOptions opt;
      ASSERT_EQ(UPDTParseOptions(static_cast<int>(words.size()), argv.data(), &opt), UPDT_OPTS_OK);
      EXPECT_EQ(UPDTChooseMode(opt, c.initrd), *c.mode);
      if (c.volume) {
        EXPECT_STREQ(gszVolumePath, c.volume);
      }
      root.Remove("/tmp/update.progress");
    }

    int rc = RunMain(c.args);
    if (c.rc != kAny) {
      EXPECT_EQ(rc, c.rc);
    }
    if (c.progress) {
      EXPECT_EQ(root.Read("/tmp/update.progress"), c.progress);
    } else if (c.rc != kAny) {
      EXPECT_FALSE(root.Exists("/tmp/update.progress"));
    }
    if (c.line) {
      EXPECT_TRUE(HasLine(root, c.line));
    }
    // Every invocation opens the update log.
    EXPECT_NE(root.Read("/var/log/vornupdate.log").find("\tStart of the update...\n"),
              std::string::npos);
  }
}

TEST(CommandLine, InheritedIgnoredChildSignalIsReset) {
  TestRoot root;
  MakeMachine(root);
  struct sigaction ign = {}, old = {};
  ign.sa_handler = SIG_IGN;
  ::sigaction(SIGCHLD, &ign, &old);
  EXPECT_EQ(RunMain({"-k", "post"}), 0);
  struct sigaction now = {};
  ::sigaction(SIGCHLD, nullptr, &now);
  ::sigaction(SIGCHLD, &old, nullptr);
  // The post-hook's status was readable: it did not count as failed.
  EXPECT_FALSE(HasLine(root, "post-hook of version 0 failed"));
  EXPECT_EQ(now.sa_handler, SIG_DFL);
}

// Restores the working directory that UPDTEnterPatchDir left.
struct DirGuard {
  int fd = ::open(".", O_RDONLY | O_CLOEXEC);
  ~DirGuard() {
    if (fchdir(fd) != 0) ADD_FAILURE() << "fchdir";
    ::close(fd);
  }
};

TEST(PatchDir, DerivedFromProgramPath) {
  struct DirCase {
    const char* argv0;
    const char* volume;
    int code;
    const char* patchDir;
  };
  const std::string longWord = "/volume1/upd@te/" + std::string(250, 'x');
  const DirCase cases[] = {
      {"/volume1/upd@te/updater", "/volume1", 0, "/volume1/upd@te"},
      {"updater", "/volume1", 0, "/volume1/upd@te"},
      {"updater", "/volume2", 0, "/volume2/upd@te"},
      {"/volume2/upd@te/updater", "/volume1", 0, "/volume2/upd@te"},
      {"/volume1/missing/updater", "/volume1", 3, ""},
      {longWord.c_str(), "/volume1", 3, ""},
  };
  for (const DirCase& c : cases) {
    SCOPED_TRACE(c.argv0);
    TestRoot root;
    root.Mkdir("/volume1/upd@te");
    root.Mkdir("/volume2/upd@te");
    DirGuard guard;
    UPDTResetSettings();
    std::snprintf(gszVolumePath, sizeof gszVolumePath, "%s", c.volume);
    UPDTRun run;
    run.programWord = c.argv0;
    UPDTPhaseEnd end = UPDTEnterPatchDir(run);
    EXPECT_EQ(run.code, c.code);
    EXPECT_TRUE(run.savedDir && run.savedDir->held());
    if (c.code == 0) {
      EXPECT_EQ(end, UPDTPhaseEnd::kGoOn);
      EXPECT_STREQ(gszPatchDir, c.patchDir);
    } else {
      EXPECT_EQ(end, UPDTPhaseEnd::kTail);
      EXPECT_EQ(run.stage, 'A');
      EXPECT_TRUE(HasLine(root, "fail to chdir, errno = "));
    }
    run.savedDir.reset();
  }
}

}  // namespace
