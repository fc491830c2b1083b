#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "ha/ha.h"
#include "ha/ha_internal.h"
#include "ha_fixture.h"

namespace vxm::test {
namespace {

int IoPrio() { return static_cast<int>(::syscall(SYS_ioprio_get, 1, ::getpid())); }
void SetIoPrio(int v) { ::syscall(SYS_ioprio_set, 1, ::getpid(), v); }
int OomScoreAdj() {
  int v = 0;
  FILE* f = std::fopen("/proc/self/oom_score_adj", "r");
  if (f) {
    if (std::fscanf(f, "%d", &v) != 1) v = -12345;
    std::fclose(f);
  }
  return v;
}

bool WriteOomScoreAdj(int v) {
  FILE* f = std::fopen("/proc/self/oom_score_adj", "w");
  if (!f) return false;
  bool ok = std::fprintf(f, "%d\n", v) > 0;
  return std::fclose(f) == 0 && ok;
}

// Runs this test program again under another program name, so that its
// command line is the one the qualifying test reads.
UpdaterRun RunAs(const std::string& argv0, const std::string& test,
                 const std::vector<std::string>& env = {}) {
  return RunProgram("/proc/self/exe",
                    {argv0, "--gtest_also_run_disabled_tests", "--gtest_filter=" + test}, env);
}

TEST(HaPriority, WhoQualifies) {
  struct Case {
    const char* argv0;
    int want;
  } cases[] = {
      {"vornscgi_VORN.Storage.CGI.Volume", 1},
      {"vornscgi_VORN.Core.Storage.Pool", 1},
      {"vornscgi_VORN.Storage.CG", 0},
      {"x_vornscgi_VORN.Storage.CGI.Volume", 0},
      {"test_ha", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.argv0);
    UpdaterRun r = RunAs(c.argv0, "HaPriorityChild.DISABLED_Qualifies",
                         {"VXM_HA_WANT=" + std::to_string(c.want)});
    EXPECT_EQ(r.rc, 0) << r.out;
  }
}

TEST(HaPriorityChild, DISABLED_Qualifies) {
  HaRoot root;
  EXPECT_EQ(HACheckIfChangePriority(), 0) << "the package does not run";
  root.Running();
  EXPECT_EQ(HACheckIfChangePriority(), std::atoi(std::getenv("VXM_HA_WANT")));
}

TEST(HaPriority, BoostIsUndoneAndKeepsTheClass) {
  UpdaterRun r = RunAs("vornscgi_VORN.Storage.CGI.Volume", "HaPriorityChild.DISABLED_Boost");
  EXPECT_EQ(r.rc, 0) << r.out;
}

TEST(HaPriorityChild, DISABLED_Boost) {
  HaRoot root;
  root.Running();
  // No class: the I/O priority follows the nice value.
  SetIoPrio(0);
  const int nice = ::getpriority(PRIO_PROCESS, 0);
  const int oom = OomScoreAdj();
  // A container may refuse any lowering of the score.
  const bool canLower = WriteOomScoreAdj(oom - 1) && WriteOomScoreAdj(oom);
  {
    ha::PriorityBoost boost;
    ASSERT_TRUE(boost.active());
    EXPECT_EQ(::getpriority(PRIO_PROCESS, 0), -15);
    EXPECT_EQ(IoPrio(), 1 << 13);
    if (canLower) {
      EXPECT_EQ(OomScoreAdj(), -900);
    }
  }
  EXPECT_EQ(::getpriority(PRIO_PROCESS, 0), nice);
  EXPECT_EQ(IoPrio(), 0) << "a restored value without a class stays without one";
  EXPECT_EQ(OomScoreAdj(), oom);
}

TEST(HaPriority, PlainProcessIsNotBoosted) {
  HaRoot root;
  root.Running();
  const int oom = OomScoreAdj();
  ha::PriorityBoost boost;
  EXPECT_FALSE(boost.active());
  EXPECT_EQ(OomScoreAdj(), oom);
}

TEST(HaPriority, GetReadsScoreAdjFirst) {
  int nice = 1, io = 1, score = HA_PRIO_NOT_READ, adj = HA_PRIO_NOT_READ;
  EXPECT_EQ(HAGetPriority(&nice, &io, &score, &adj), 1);
  EXPECT_EQ(score, OomScoreAdj());
  EXPECT_EQ(adj, HA_PRIO_NOT_READ) << "oom_adj is left alone when oom_score_adj reads";
  EXPECT_EQ(HAGetPriority(nullptr, &io, &score, &adj), 0);
}

}  // namespace
}  // namespace vxm::test
