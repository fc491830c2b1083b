// The checksum readers never wait on a FIFO that stands where they expect
// a file: each call runs in a child bounded in time, so a reader that
// waits fails its test instead of hanging it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "core/cksum_internal.h"
#include "support/child.h"
#include "support/fifo.h"
#include "support/root.h"
#include "vlibc/cksum.h"
#include "vlibc/errstate.h"

namespace {

using vxm::test::TestRoot;

constexpr std::chrono::seconds kLimit{10};

// A folder whose list is a FIFO has no list: the check ends as without one.
TEST(FifoReaders, AFifoForTheChecksumListIsNoList) {
  TestRoot root;
  root.Write("/tmp/bootmnt/zImage", "kernel");
  vxm::test::PlantedFifo fifo(root, "/tmp/bootmnt/" VLIBC_CKSUM_LIST);
  ASSERT_TRUE(fifo.planted());
  EXPECT_EQ(vxm::test::RunInChild(
                [] {
                  const int rc = VORNCksumCheckDir("/tmp/bootmnt", 0);
                  return rc == VLIBC_ERR_OPEN ? "" : "result " + std::to_string(rc);
                },
                kLimit),
            "");
}

// The file looked at was a file; a FIFO that took its place since is
// sampled without waiting, and fails as a file that cannot seek.
TEST(FifoReaders, AFifoInPlaceOfALookedAtFileIsNotWaitedOn) {
  TestRoot root;
  root.Write("/tmp/zImage", "kernel");
  struct stat st;
  ASSERT_EQ(::lstat(root.Host("/tmp/zImage").c_str(), &st), 0);
  vxm::test::PlantedFifo fifo(root, "/tmp/zImage");
  ASSERT_TRUE(fifo.planted());
  EXPECT_EQ(vxm::test::RunInChild(
                [&st] {
                  int64_t position = -1, sample = 0, size = 0;
                  const int rc =
                      vlibc::cksum::SampleOf("/tmp/zImage", st, &position, &sample, &size);
                  return rc == VLIBC_CKSUM_SEEK ? "" : "result " + std::to_string(rc);
                },
                kLimit),
            "");
}

}  // namespace
