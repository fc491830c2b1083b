#include "support/root.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/io.h"
#include "platform/root.h"
#include "platform/sys.h"

namespace fs = std::filesystem;

namespace vxm::test {
namespace {

// The platform's semaphore keys: the boot lock.
constexpr key_t kPlatformSemKeys[] = {0x09335808};
constexpr key_t kChipSemKeyBase = 0x10953726;

std::string ShellQuote(std::string_view s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  return out + "'";
}

std::string Slurp(const std::string& hostPath) {
  std::ifstream in(hostPath, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The first folder on the way to `path` (itself included) that other
// users cannot enter; "" when there is none.
std::string ClosedToOthers(const fs::path& path) {
  for (fs::path p = path;; p = p.parent_path()) {
    struct stat st;
    if (::stat(p.c_str(), &st) != 0 || !(st.st_mode & S_IXOTH)) return p.string();
    if (p == p.root_path()) return "";
  }
}

}  // namespace

TestRoot::TestRoot(Reach reach) {
  // Not TMPDIR: the suite points it at the scratch folder.
  const std::string base = reach == Reach::kEveryone ? "/tmp" : VXM_TEST_SCRATCH;
  std::string tmpl = base + (reach == Reach::kEveryone ? "/vxm-test-root.XXXXXX" : "/root.XXXXXX");
  fs::create_directories(base);
  if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed in " + base);
  // As the resolver keeps it, so that host paths built here match its own.
  path_ = fs::canonical(tmpl).string();
  if (reach == Reach::kEveryone) {
    ::chmod(path_.c_str(), 0755);
    closedBy_ = ClosedToOthers(path_);
  }
  for (const char* d : {"/tmp", "/etc", "/etc.defaults", "/var/log", "/var/run", "/proc", "/bin",
                        "/sbin", "/usr/bin", "/usr/sbin", "/dev", "/.emu"})
    fs::create_directories(path_ + d);
  std::ofstream(path_ + "/proc/mounts").flush();
  SetMachineRoot(path_);
}

TestRoot::~TestRoot() {
  // System V semaphores live in the host's kernel under keys derived from
  // this root; the root's own go with it.
  for (key_t key : kPlatformSemKeys) {
    int id = ::semget(vxm::sys::semKey(key), 1, 0);
    if (id >= 0) ::semctl(id, 0, IPC_RMID);
  }
  // Expansion-unit chips lock by their SCSI host number.
  for (key_t host = 0; host < 256; ++host) {
    int id = ::semget(vxm::sys::semKey(kChipSemKeyBase + host), 1, 0);
    if (id >= 0) ::semctl(id, 0, IPC_RMID);
  }
  SetMachineRoot("");
  std::error_code ec;
  // Mount emulation may have left folders without write bits; removal
  // runs as the test's own user.
  fs::remove_all(path_, ec);
}

std::string TestRoot::Host(std::string_view p) const {
  return p.empty() || p[0] != '/' ? path_ + "/" + std::string(p) : path_ + std::string(p);
}

void TestRoot::Write(std::string_view p, std::string_view content, mode_t mode) const {
  std::string h = Host(p);
  fs::create_directories(fs::path(h).parent_path());
  // A link a test made stands for what it names: replace the link, never
  // write through it.
  std::error_code ec;
  if (fs::is_symlink(fs::symlink_status(h, ec))) fs::remove(h, ec);
  {
    std::ofstream out(h, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!out) throw std::runtime_error("cannot write " + h);
  }
  ::chmod(h.c_str(), mode);
}

std::string TestRoot::Read(std::string_view p) const { return Slurp(Host(p)); }

bool TestRoot::Exists(std::string_view p) const {
  struct stat st;
  return ::lstat(Host(p).c_str(), &st) == 0;
}

void TestRoot::Mkdir(std::string_view p) const { fs::create_directories(Host(p)); }

void TestRoot::Remove(std::string_view p) const {
  std::error_code ec;
  fs::remove_all(Host(p), ec);
}

void TestRoot::WriteKeyValues(std::string_view p,
                              const std::vector<std::pair<std::string, std::string>>& kv) const {
  std::string s;
  for (const auto& [k, v] : kv) s += k + "=" + v + "\n";
  Write(p, s);
}

void TestRoot::WriteVersion(std::string_view p,
                            const std::vector<std::pair<std::string, std::string>>& kv) const {
  std::string s;
  for (const auto& [k, v] : kv) s += k + "=\"" + v + "\"\n";
  Write(p, s);
}

void TestRoot::AddMount(std::string_view dev, std::string_view mp, std::string_view type,
                        std::string_view opts) const {
  std::ofstream out(Host("/proc/mounts"), std::ios::app);
  out << dev << ' ' << mp << ' ' << type << ' ' << opts << " 0 0\n";
}

void TestRoot::AddStatfs(std::string_view mp, std::string_view type, long long bsize,
                         long long blocks, long long bfree, long long bavail) const {
  fs::create_directories(Host("/.emu"));
  std::ofstream out(Host("/.emu/statfs"), std::ios::app);
  out << mp << ' ' << type << ' ' << bsize << ' ' << blocks << ' ' << bfree << ' ' << bavail
      << '\n';
}

void TestRoot::StubTool(std::string_view p, const Stub& stub) const {
  std::string name = fs::path(std::string(p)).filename();
  std::string calls = Host("/.emu/calls/" + name);
  fs::create_directories(Host("/.emu/calls"));
  std::string outFile = Host(std::string(p)) + ".stub-out";
  std::string s = "#!/bin/sh\n";
  // One line per call: the arguments separated by US (0x1f).
  s += "{ first=1; for a in \"$@\"; do if [ $first = 1 ]; then first=0; else printf '\\037'; fi; "
       "printf '%s' \"$a\"; done; printf '\\n'; } >> " +
       ShellQuote(calls) + "\n";
  if (!stub.stdoutText.empty()) s += "cat " + ShellQuote(outFile) + "\n";
  if (!stub.script.empty()) s += stub.script + "\n";
  s += "exit " + std::to_string(stub.exitCode) + "\n";
  Write(p, s, 0755);
  if (!stub.stdoutText.empty()) {
    std::ofstream o(outFile, std::ios::binary | std::ios::trunc);
    o << stub.stdoutText;
  }
}

std::vector<std::vector<std::string>> TestRoot::StubCalls(std::string_view p) const {
  std::string name = fs::path(std::string(p)).filename();
  std::istringstream in(Slurp(Host("/.emu/calls/" + name)));
  std::vector<std::vector<std::string>> out;
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> args;
    size_t i = 0;
    if (!line.empty()) {
      while (true) {
        size_t j = line.find('\x1f', i);
        args.push_back(line.substr(i, j == std::string::npos ? std::string::npos : j - i));
        if (j == std::string::npos) break;
        i = j + 1;
      }
    }
    out.push_back(std::move(args));
  }
  return out;
}

void TestRoot::LinkTool(std::string_view p, std::string_view hostTool) const {
  std::string source(hostTool.empty() ? p : hostTool);
  std::string h = Host(p);
  fs::create_directories(fs::path(h).parent_path());
  std::error_code ec;
  fs::remove(h, ec);
  fs::copy_file(source, h);
}

std::vector<std::string> TestRoot::SyslogLines() const {
  std::istringstream in(Slurp(Host("/.emu/syslog")));
  std::vector<std::string> out;
  std::string line;
  while (std::getline(in, line)) out.push_back(line);
  return out;
}

namespace {

// Reaps the child, killing it first when it has not ended within the
// limit; false when it had to be killed.
bool WaitWithin(pid_t pid, int* status, std::chrono::milliseconds limit) {
  vxm::UniqueFd ended(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
  bool inTime = true;
  if (ended) {
    struct pollfd p {
      ended.get(), POLLIN, 0
    };
    const int limitMs = static_cast<int>(limit.count());
    if (vxm::io::Retry([&] { return ::poll(&p, 1, limitMs); }) == 0) {
      inTime = false;
      ::kill(pid, SIGKILL);
    }
  }
  vxm::io::WaitChild(pid, status);
  return inTime;
}

// Runs binary with argv (argv[0] as given) and extra environment entries,
// capturing its output in scratch files.
UpdaterRun Spawn(const std::string& binary, const std::vector<std::string>& argv,
                 const std::vector<std::string>& extraEnv,
                 std::chrono::milliseconds limit = kRunLimit) {
  UpdaterRun r;
  std::string base = std::string(VXM_TEST_SCRATCH) + "/run.XXXXXX";
  int outFd = ::mkstemp(base.data());
  std::string errName = base + ".err";
  int errFd = ::open(errName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  std::vector<std::string> env = extraEnv;
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(outFd, 1);
    ::dup2(errFd, 2);
    int in = ::open("/dev/null", O_RDONLY);
    ::dup2(in, 0);
    for (auto& e : env) ::putenv(e.data());
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(binary.c_str(), args.data());
    ::_exit(127);
  }
  int status = 0;
  r.timedOut = !WaitWithin(pid, &status, limit);
  r.rc = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  ::close(outFd);
  ::close(errFd);
  r.out = Slurp(base);
  r.err = Slurp(errName);
  ::unlink(base.c_str());
  ::unlink(errName.c_str());
  return r;
}

}  // namespace

UpdaterRun RunCommand(const std::vector<std::string>& argv,
                      const std::vector<std::string>& extraEnv) {
  return Spawn(argv.at(0), argv, extraEnv);
}

UpdaterRun RunProgram(const std::string& program, const std::vector<std::string>& argv,
                      const std::vector<std::string>& extraEnv, std::chrono::milliseconds limit) {
  return Spawn(program, argv, extraEnv, limit);
}

bool Contains(const std::vector<std::string>& lines, std::string_view needle) {
  for (const auto& l : lines)
    if (l.find(needle) != std::string::npos) return true;
  return false;
}

}  // namespace vxm::test
