// Children for tests.
//
// RunInChild runs a piece of a test in a forked child: for code that
// changes the process itself (credentials) or must be seen from another
// process (locks). gtest cannot report from the child, so the body hands
// back a description of what went wrong, or "" when all was well.
//
// RunTestAlone runs one test of this program in a process of its own,
// started afresh: for code that must meet a process that no other test has
// prepared (a library nobody initialised, say), which a fork cannot give.
//
// HelperChild keeps a forked helper alive beside the test (one that holds
// a lock, say) and talks to it over two pipes. It is always released and
// reaped when it goes out of scope, also when an assertion ends the test
// early.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "platform/io.h"

namespace vxm::test {

std::string RunInChild(const std::function<std::string()>& body);
// The same within a bound: a child that has not answered by then is killed
// and the answer says so, so that code which hangs fails its test instead
// of hanging it.
std::string RunInChild(const std::function<std::string()>& body, std::chrono::milliseconds limit);

// `test` is the full name of a test of this program, usually a DISABLED_
// one that only this call runs; extraEnv tells it what to do. "" when that
// one test ran and passed, else how the process ended and what it printed.
std::string RunTestAlone(const std::string& test, const std::vector<std::string>& extraEnv = {});

class HelperChild {
 public:
  // The helper's side of the pipes.
  class Link {
   public:
    // Tells the test one byte (that the helper is ready, say).
    void Report(char c);
    // Waits until the test releases the helper.
    void WaitRelease();

   private:
    friend class HelperChild;
    int report_ = -1, release_ = -1;
  };

  // Forks; body runs in the helper and its answer is the helper's exit code.
  explicit HelperChild(const std::function<int(Link&)>& body);
  ~HelperChild();
  HelperChild(const HelperChild&) = delete;
  HelperChild& operator=(const HelperChild&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  // The helper's next report; '\0' when it ended without one.
  char NextReport();
  // Lets the helper go and reaps it: its wait status, or -1 when there is
  // no helper (any more). A helper that does not end within a fifth of a
  // second is killed.
  int Release();
  // Reaps a helper that ends by itself (one that waits for a lock, say)
  // without letting it go: as Release, but a helper that has not ended
  // within the limit is killed.
  int Wait(std::chrono::milliseconds limit);

 private:
  pid_t pid_ = -1;
  vxm::UniqueFd report_, release_;
};

}  // namespace vxm::test
