// A fresh machine root per test: platform files, mounts, statfs answers,
// stub tools and the updater run on it. Nothing here touches the host's
// /etc or /var: the root lives in the build tree's scratch folder, or, for
// a test that runs a tool as another user, in a folder of its own under
// /tmp.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vxm::test {

class TestRoot {
 public:
  // Who must reach the root's files. The scratch folder is as open as the
  // clone's folders are (a home folder of mode 0700 closes it); a root that
  // every user reaches stands under /tmp.
  enum class Reach { kOwner, kEveryone };
  // Makes the root and makes it the process's machine root.
  explicit TestRoot(Reach reach = Reach::kOwner);
  // Restores the real machine and removes the root.
  ~TestRoot();
  TestRoot(const TestRoot&) = delete;
  TestRoot& operator=(const TestRoot&) = delete;

  const std::string& path() const { return path_; }
  // For a root made for everyone: "" when every user can enter each folder
  // on the way to it, otherwise the folder that stops them.
  const std::string& ClosedBy() const { return closedBy_; }
  // Host path of a platform path inside this root.
  std::string Host(std::string_view platformPath) const;

  // Writes a file (parent folders created).
  void Write(std::string_view platformPath, std::string_view content, mode_t mode = 0644) const;
  std::string Read(std::string_view platformPath) const;
  bool Exists(std::string_view platformPath) const;
  void Mkdir(std::string_view platformPath) const;
  void Remove(std::string_view platformPath) const;
  // key=value lines, in order, with the default "%s=%s\n" form.
  void WriteKeyValues(std::string_view platformPath,
                      const std::vector<std::pair<std::string, std::string>>& pairs) const;
  // A VERSION file: key="value" lines as the platform writes them.
  void WriteVersion(std::string_view platformPath,
                    const std::vector<std::pair<std::string, std::string>>& fields) const;

  // A line in the root's /proc/mounts.
  void AddMount(std::string_view device, std::string_view mountPoint, std::string_view fsType,
                std::string_view options = "rw") const;
  // A line in /.emu/statfs (sizes in blocks of bsize bytes).
  void AddStatfs(std::string_view mountPoint, std::string_view fsType, long long bsize,
                 long long blocks, long long bfree, long long bavail) const;

  struct Stub {
    std::string stdoutText;
    int exitCode = 0;
    // Shell text run after the canned output (for stubs that must act,
    // such as a tool that creates a file). Runs with /bin/sh.
    std::string script;
  };
  // A stub tool at a platform path: it records its argv in
  // /.emu/calls/<basename>, prints its canned output and exits.
  void StubTool(std::string_view platformPath, const Stub& stub) const;
  void StubTool(std::string_view platformPath, int exitCode = 0) const {
    StubTool(platformPath, Stub{"", exitCode, ""});
  }
  // The argv of every call of a stub so far (argv[0] left out).
  std::vector<std::vector<std::string>> StubCalls(std::string_view platformPath) const;
  // Puts a copy of a host tool (such as /bin/cp; a link is followed) at a
  // platform path. Never a link: the program under test writes through
  // whatever stands at a path, and would write into the host's tool.
  void LinkTool(std::string_view platformPath, std::string_view hostTool = "") const;

  // Lines the code under test sent to syslog on this root.
  std::vector<std::string> SyslogLines() const;

 private:
  std::string path_;
  std::string closedBy_;
};

// Runs the updater binary on a root, with argv[0] as given.
// A run that has not ended after two minutes is killed, so that a hang
// fails its test instead of hanging it.
struct UpdaterRun {
  int rc = -1;  // exit status, or 128 + signal
  std::string out, err;
  bool timedOut = false;  // killed at the bound
};
// Defined by the end-to-end tests (tests/updater), which alone need the
// updater binary.
UpdaterRun RunUpdater(const TestRoot& root, const std::vector<std::string>& args,
                      const std::string& argv0 = "/volume1/upd@te/updater");

// Runs a host command (argv) and gives its exit status, output and errors.
UpdaterRun RunCommand(const std::vector<std::string>& argv,
                      const std::vector<std::string>& extraEnv = {});
// Far beyond any run's need: only a run that hangs meets it.
inline constexpr std::chrono::seconds kRunLimit{120};

// Runs `program` with the given argv (argv[0] included) and extra
// environment, killed when it outlives `limit`: a run that must end at once
// (one that could wait on a FIFO, say) takes a bound of its own, and fails
// in seconds, not minutes.
UpdaterRun RunProgram(const std::string& program, const std::vector<std::string>& argv,
                      const std::vector<std::string>& extraEnv = {},
                      std::chrono::milliseconds limit = kRunLimit);

bool Contains(const std::vector<std::string>& lines, std::string_view needle);

}  // namespace vxm::test
