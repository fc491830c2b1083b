/*
 * Checks file locking between processes with real lock files below the root that HaRoot sets up. A
 * helper child takes the competing flock and reports the outcome before the test tries the same
 * file. The child then lets go on request, so one test sees both the refused and the granted lock.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>

#include "ha/ha.h"
#include "ha_fixture.h"
#include "platform/io.h"
#include "support/child.h"

namespace vxm::test {
namespace {

// Another process holding a lock file until it is told to let go.
class Holder {
 public:
  explicit Holder(const std::string& hostPath)
      : child_([&](HelperChild::Link& link) {
          vxm::UniqueFd fd(::open(hostPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
          link.Report(fd && ::flock(fd.get(), LOCK_EX) == 0 ? 'y' : 'n');
          // The descriptor must stay open during this wait, because closing it would drop the
          // flock.
          link.WaitRelease();
          return 0;
        }),
        held_(child_.NextReport() == 'y') {}
  bool held() const { return held_; }
  void Release() { child_.Release(); }

 private:
  // Must be declared before held_, which is initialised from this child's first report.
  HelperChild child_;
  bool held_;
};

TEST(HaResourceLock, TypesOutsideTheTable) {
  HaRoot root;
  for (int type : {-1, 16}) {
    SCOPED_TRACE(type);
    // A non-null start value, so the null check below proves that the failing call cleared the
    // handle.
    FILE* handle = reinterpret_cast<FILE*>(1);
    EXPECT_EQ(HAResourceLock(&handle, type, 0), -1);
    EXPECT_EQ(handle, nullptr);
    EXPECT_TRUE(root.Logged("Error file lock type : " + std::to_string(type)));
  }
  EXPECT_EQ(HAResourceLock(nullptr, HA_LOCK_CRM_OPERATION, 0), -1);
  EXPECT_EQ(HAResourceLockIndex(15), 15);
  EXPECT_EQ(HAResourceLockIndex(16), -1);
}

TEST(HaResourceLock, HeldBySecondProcess) {
  HaRoot root;
  root.Remove("/tmp/ha");
  const std::string lock = "/tmp/ha/.ha.crm_operation.lock";
  // The holder opens without truncating, so finding the file empty later shows that the refused
  // attempt emptied it.
  root.Write(lock, "old");
  Holder holder(root.Host(lock));
  ASSERT_TRUE(holder.held());
  FILE* handle = nullptr;
  EXPECT_EQ(HAResourceLock(&handle, HA_LOCK_CRM_OPERATION, 10), -1);
  EXPECT_EQ(handle, nullptr);
  EXPECT_EQ(root.Read(lock), "") << "the lock file stays, emptied";
  holder.Release();
  ASSERT_EQ(HAResourceLock(&handle, HA_LOCK_CRM_OPERATION, 10), 0);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(::fcntl(fileno(handle), F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
  EXPECT_EQ(HAResourceUnlock(&handle), 0);
  EXPECT_EQ(handle, nullptr);
  EXPECT_EQ(HAResourceUnlock(&handle), -1);
  EXPECT_EQ(HAResourceUnlock(nullptr), -1);
}

TEST(HaResourceLock, LinkInPlaceOfTheFileIsNotFollowed) {
  HaRoot root;
  root.Write("/etc/precious", "keep");
  ASSERT_EQ(
      ::symlink(root.Host("/etc/precious").c_str(), root.Host("/tmp/ha/.ha.upgrade.lock").c_str()),
      0);
  FILE* handle = nullptr;
  EXPECT_EQ(HAResourceLock(&handle, HA_LOCK_UPGRADE, 0), -1);
  // Had the link been followed, opening for the lock would have emptied this target.
  EXPECT_EQ(root.Read("/etc/precious"), "keep");
  EXPECT_TRUE(root.Logged("failed to fopen /tmp/ha/.ha.upgrade.lock"));
}

}  // namespace
}  // namespace vxm::test
