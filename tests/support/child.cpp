#include "support/child.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

#include "support/root.h"

namespace vxm::test {

std::string RunTestAlone(const std::string& test, const std::vector<std::string>& extraEnv) {
  UpdaterRun r = RunProgram(
      "/proc/self/exe",
      {program_invocation_name, "--gtest_also_run_disabled_tests", "--gtest_filter=" + test},
      extraEnv);
  // A name that matches nothing runs no test and passes.
  if (r.rc == 0 && r.out.find("[  PASSED  ] 1 test.") != std::string::npos) return "";
  return test + " ended with status " + std::to_string(r.rc) + ":\n" + r.out + r.err;
}

namespace {

// Without a limit (negative) the child is waited for as long as it takes.
std::string RunBounded(const std::function<std::string()>& body, std::chrono::milliseconds limit) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return "pipe failed";
  vxm::UniqueFd in(fds[0]), out(fds[1]);
  pid_t pid = ::fork();
  if (pid < 0) return "fork failed";
  if (pid == 0) {
    in.reset();
    std::string text = body();
    vxm::io::WriteAll(out.get(), text.data(), text.size());
    ::_exit(0);
  }
  out.reset();
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::string text;
  char buf[512];
  bool late = false;
  for (;;) {
    int wait = -1;
    if (limit.count() >= 0) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      wait = static_cast<int>(std::max<long long>(0, left.count()));
    }
    struct pollfd p {
      in.get(), POLLIN, 0
    };
    int ready = vxm::io::Retry([&] { return ::poll(&p, 1, wait); });
    if (ready == 0) {
      late = true;
      break;
    }
    ssize_t n = ready < 0 ? -1 : vxm::io::Retry([&] { return ::read(in.get(), buf, sizeof buf); });
    if (n <= 0) break;
    text.append(buf, static_cast<size_t>(n));
  }
  if (late) ::kill(pid, SIGKILL);
  int status = 0;
  vxm::io::WaitChild(pid, &status);
  if (late) return text + "child did not finish within " + std::to_string(limit.count()) + " ms";
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    text += "child ended abnormally, status " + std::to_string(status);
  return text;
}

}  // namespace

std::string RunInChild(const std::function<std::string()>& body) {
  return RunBounded(body, std::chrono::milliseconds(-1));
}

std::string RunInChild(const std::function<std::string()>& body, std::chrono::milliseconds limit) {
  return RunBounded(body, limit);
}

void HelperChild::Link::Report(char c) { vxm::io::WriteAll(report_, &c, 1); }

void HelperChild::Link::WaitRelease() {
  char c;
  vxm::io::ReadFull(release_, &c, 1);
}

HelperChild::HelperChild(const std::function<int(Link&)>& body) {
  int up[2], down[2];
  if (::pipe2(up, O_CLOEXEC) != 0) return;
  vxm::UniqueFd upRead(up[0]), upWrite(up[1]);
  if (::pipe2(down, O_CLOEXEC) != 0) return;
  vxm::UniqueFd downRead(down[0]), downWrite(down[1]);
  pid_t pid = ::fork();
  if (pid < 0) return;
  if (pid == 0) {
    upRead.reset();
    downWrite.reset();
    Link link;
    link.report_ = upWrite.get();
    link.release_ = downRead.get();
    ::_exit(body(link));
  }
  pid_ = pid;
  report_ = std::move(upRead);
  release_ = std::move(downWrite);
}

HelperChild::~HelperChild() { Release(); }

char HelperChild::NextReport() {
  char c = '\0';
  if (!report_ || vxm::io::ReadFull(report_.get(), &c, 1) != 1) return '\0';
  return c;
}

int HelperChild::Release() {
  if (pid_ <= 0) return -1;
  // End of file on its pipe is the release.
  release_.reset();
  report_.reset();
  return Wait(std::chrono::milliseconds(200));
}

int HelperChild::Wait(std::chrono::milliseconds limit) {
  if (pid_ <= 0) return -1;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  for (;;) {
    pid_t r = vxm::io::WaitChild(pid_, &status, WNOHANG);
    if (r == pid_ || r < 0) {
      pid_ = -1;
      return r < 0 ? -1 : status;
    }
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ::kill(pid_, SIGKILL);
  vxm::io::WaitChild(pid_, &status);
  pid_ = -1;
  return status;
}

}  // namespace vxm::test
