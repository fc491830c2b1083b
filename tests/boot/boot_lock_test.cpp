/*
 * Tests the lock around the mounted boot partition, using a test root with its own device files,
 * mount table and kernel flags. The lock is a System V semaphore that reads 1 when free and 0 when
 * held: mounting takes it and unmounting gives it back. On USB boot a count in the install flag
 * file goes up and down with it. Tests that need a second process run it in a HelperChild and
 * watch the semaphore's waiter count to learn when it blocks.
 */
#include "boot/boot_lock.h"

#include <gtest/gtest.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>

#include "platform/sys.h"
#include "support/child.h"
#include "support/root.h"
#include "vlibc/conf.h"

namespace {

using vxm::test::Contains;
using vxm::test::HelperChild;
using vxm::test::TestRoot;

constexpr const char* kDynModule = "/proc/sys/kernel/vorn_dyn_module";
constexpr const char* kInstallFlag = "/proc/sys/kernel/vorn_install_flag";
// How long a helper that has its turn at the lock may take to end.
constexpr std::chrono::seconds kHelperEnds{10};

class BootLock : public ::testing::Test {
 protected:
  void SetUp() override {
    VLIBCConfResetCache();
    root.LinkTool("/bin/mkdir");
    MakeDevice("/dev/vornboot2", "");
  }
  void TearDown() override {
    // A System V semaphore outlives the processes that used it, so a leftover would let the next
    // test start with a lock already created.
    int id = SemId();
    if (id >= 0) ::semctl(id, 0, IPC_RMID);
  }
  // A boot device whose file system holds one file, zImage.
  void MakeDevice(const std::string& dev, const std::string& fstype) {
    root.Write(dev, fstype.empty() ? "" : "fstype=" + fstype + "\n");
    root.Write("/.emu/fs" + dev + "/zImage", "kernel");
  }
  // Passing nullptr leaves the count file unwritten, which makes raising the count fail.
  void UsbBoot(const char* flag = "0") {
    root.Write(kDynModule, "1\n");
    if (flag) root.Write(kInstallFlag, flag);
  }
  // Without IPC_CREAT the lookup fails while no lock exists, so a negative id shows that nobody
  // has created one yet.
  int SemId() const { return ::semget(vxm::sys::semKey(0x09335808), 1, 0); }
  int SemVal() const { return ::semctl(SemId(), 0, GETVAL); }
  bool Mounted() const {
    return root.Read("/proc/mounts").find("/tmp/bootmnt") != std::string::npos;
  }
  bool Logged(std::string_view s) const { return Contains(root.SyslogLines(), s); }
  // Waits until n processes wait for the lock; false after 10 s.
  bool WaitForWaiters(int n) const {
    for (int i = 0; i < 1000; ++i) {
      // GETNCNT counts the processes blocked until the value rises; 1000 polls of 10 ms make up
      // the 10 s.
      if (::semctl(SemId(), 0, GETNCNT) == n) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  TestRoot root;
};

TEST_F(BootLock, FirstCallerCreatesTheLockAndMounts) {
  // The lock must not exist yet, or the test would not show that the mount creates it.
  ASSERT_LT(SemId(), 0);
  ASSERT_EQ(VORNBootPartitionMount(), 0);
  EXPECT_EQ(SemVal(), 0);
  struct semid_ds ds {};
  ASSERT_EQ(::semctl(SemId(), 0, IPC_STAT, &ds), 0);
  EXPECT_EQ(ds.sem_perm.mode & 0777, 0600u);
  EXPECT_TRUE(root.Exists("/tmp/bootmnt/zImage"));
  EXPECT_NE(root.Read("/proc/mounts").find("/dev/vornboot2 /tmp/bootmnt ext2"), std::string::npos);
  EXPECT_EQ(VORNBootPartitionUmount(), 0);
  EXPECT_EQ(SemVal(), 1);
  EXPECT_FALSE(Mounted());
  // zImage belongs to the device's file system, so it has to vanish from the mount point with the
  // unmount.
  EXPECT_FALSE(root.Exists("/tmp/bootmnt/zImage"));
}

TEST_F(BootLock, SecondProcessWaitsUntilTheFirstUnmounts) {
  ASSERT_EQ(VORNBootPartitionMount(), 0);
  // The child reports through its exit status: 0 when both calls worked, 1 for a failed mount, 2
  // for a failed unmount.
  HelperChild second([this](HelperChild::Link&) {
    int rc = VORNBootPartitionMount() == 0 && Mounted() ? 0 : 1;
    if (VORNBootPartitionUmount() != 0) rc = 2;
    return rc;
  });
  ASSERT_TRUE(second.started());
  ASSERT_TRUE(WaitForWaiters(1));
  EXPECT_EQ(::waitpid(second.pid(), nullptr, WNOHANG), 0);  // still blocked
  EXPECT_EQ(VORNBootPartitionUmount(), 0);
  const int status = second.Wait(kHelperEnds);
  ASSERT_NE(status, -1);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(SemVal(), 1);
}

TEST_F(BootLock, InterruptedWaitIsTakenUpAgain) {
  ASSERT_EQ(VORNBootWait(), 1);
  HelperChild waiter([](HelperChild::Link&) {
    struct sigaction sa = {};
    sa.sa_handler = [](int) {};  // no SA_RESTART: semop comes back with EINTR
    ::sigaction(SIGUSR1, &sa, nullptr);
    return VORNBootWait() == 1 ? 0 : 1;
  });
  ASSERT_TRUE(waiter.started());
  ASSERT_TRUE(WaitForWaiters(1));
  ::kill(waiter.pid(), SIGUSR1);
  // The child waits again rather than giving up.
  ASSERT_TRUE(WaitForWaiters(1));
  // waitpid with WNOHANG returns 0 while the child is still running, so the signal has not ended
  // its wait.
  EXPECT_EQ(::waitpid(waiter.pid(), nullptr, WNOHANG), 0);
  ASSERT_EQ(VORNBootSignal(), 1);
  const int status = waiter.Wait(kHelperEnds);
  ASSERT_NE(status, -1);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST_F(BootLock, HolderThatDiesReleasesTheLockButNotTheCount) {
  UsbBoot();
  // The child exits without calling VORNBootSignal. Its end alone must bring the semaphore back to
  // 1, while the count in the file stays at 1.
  HelperChild holder([](HelperChild::Link&) { return VORNBootWait() == 1 ? 0 : 1; });
  ASSERT_TRUE(holder.started());
  const int status = holder.Wait(kHelperEnds);
  ASSERT_NE(status, -1);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(SemVal(), 1);
  EXPECT_EQ(root.Read(kInstallFlag), "1");
}

TEST_F(BootLock, ReferenceCountOnlyOnRemovableBoot) {
  UsbBoot();
  ASSERT_EQ(VORNBootPartitionMount(), 0);
  EXPECT_EQ(root.Read(kInstallFlag), "1");
  ASSERT_EQ(VORNBootPartitionUmount(), 0);
  EXPECT_EQ(root.Read(kInstallFlag), "0");

  // The casts give the list one element type, which a bare nullptr beside a string would not
  // allow.
  for (const char* test : {static_cast<const char*>("0\n"), static_cast<const char*>(nullptr)}) {
    if (test)
      root.Write(kDynModule, test);
    else
      root.Remove(kDynModule);
    // x is no number, so finding it unchanged afterwards shows that neither call rewrote the
    // count.
    root.Write(kInstallFlag, "x");
    ASSERT_EQ(VORNBootPartitionMount(), 0);
    ASSERT_EQ(VORNBootPartitionUmount(), 0);
    EXPECT_EQ(root.Read(kInstallFlag), "x");
  }
}

TEST_F(BootLock, UsbBootTest) {
  struct Case {
    const char* content;  // nullptr: no file
    int want;
    const char* log;
  };
  // A file holding 17 counts as USB boot just as 1 does, while text without a number does not. The
  // absent and the empty file must also leave a log line.
  const Case cases[] = {
      {nullptr, 0, "failed to open /proc/sys/kernel/vorn_dyn_module"},
      {"", 0, "fgets failed for SZF_SYS_HAS_DYN_MODULE"},
      {"0\n", 0, nullptr},
      {"1\n", 1, nullptr},
      {"17", 1, nullptr},
      {"abc", 0, nullptr},
  };
  for (const auto& c : cases) {
    if (c.content)
      root.Write(kDynModule, c.content);
    else
      root.Remove(kDynModule);
    EXPECT_EQ(VORNManutilIsUSBBoot(), c.want) << (c.content ? c.content : "absent");
    if (c.log) {
      EXPECT_TRUE(Logged(c.log)) << c.log;
    }
  }
}

TEST_F(BootLock, Ext2ThenVfat) {
  // Replaces the device from SetUp, which states no type and gets mounted as ext2, with one that
  // has to come out as vfat.
  MakeDevice("/dev/vornboot2", "vfat");
  ASSERT_EQ(VORNBootPartitionMount(), 0);
  EXPECT_NE(root.Read("/proc/mounts").find("/dev/vornboot2 /tmp/bootmnt vfat"), std::string::npos);
  EXPECT_TRUE(root.Exists("/tmp/bootmnt/zImage"));
  EXPECT_EQ(VORNBootPartitionUmount(), 0);
}

TEST_F(BootLock, FailedMountGivesBackLockAndCount) {
  UsbBoot();
  root.Mkdir("/tmp/bootmnt");
  // Another device already sits on the mount point, so the first attempt fails as busy.
  root.AddMount("/dev/sdq1", "/tmp/bootmnt", "ext4");
  EXPECT_EQ(VORNBootPartitionMount(), -1);
  EXPECT_FALSE(Logged("failed to mount boot device"));  // busy: no line
  EXPECT_EQ(SemVal(), 1);
  EXPECT_EQ(root.Read(kInstallFlag), "0");

  // Clearing the foreign mount and removing the device gives the second failure another cause,
  // errno 2 (ENOENT), and this one is logged.
  root.Write("/proc/mounts", "");
  root.Remove("/dev/vornboot2");
  EXPECT_EQ(VORNBootPartitionMount(), -1);
  EXPECT_TRUE(Logged("failed to mount boot device /dev/vornboot2 /tmp/bootmnt (errno:2)"));
  EXPECT_EQ(SemVal(), 1);
  EXPECT_EQ(root.Read(kInstallFlag), "0");
}

TEST_F(BootLock, FailedWaitDoesNotMount) {
  UsbBoot(nullptr);  // the count cannot be raised
  EXPECT_EQ(VORNBootPartitionMount(), -1);
  EXPECT_TRUE(Logged("failed to open /proc/sys/kernel/vorn_install_flag"));
  EXPECT_FALSE(Mounted());
  // A wait that cannot raise the count must not keep the lock, or later callers would block.
  EXPECT_EQ(SemVal(), 1);
}

TEST_F(BootLock, UnmountWithNothingMountedReleases) {
  // Takes the lock without mounting, so the unmount has nothing to undo but must still return 0
  // and release.
  ASSERT_EQ(VORNBootWait(), 1);
  EXPECT_EQ(SemVal(), 0);
  EXPECT_EQ(VORNBootPartitionUmount(), 0);
  EXPECT_EQ(SemVal(), 1);
}

TEST_F(BootLock, AliDevicesAndEfiPartition) {
  root.Write("/etc.defaults/vorninfo.conf", "ali_vxm=\"yes\"\n");
  // Drops cached settings so that the file just written is read.
  VLIBCConfResetCache();
  MakeDevice("/dev/sda2", "");
  MakeDevice("/dev/sda1", "vfat");
  ASSERT_EQ(VORNBootPartitionMount(), 0);
  EXPECT_NE(root.Read("/proc/mounts").find("/dev/sda2 /tmp/bootmnt ext2"), std::string::npos);
  ASSERT_EQ(VORNBootPartitionUmount(), 0);
  ASSERT_EQ(VORNBootEfiMountControl(1), 0);
  EXPECT_NE(root.Read("/proc/mounts").find("/dev/sda1 /boot/efi vfat"), std::string::npos);
  // The EFI mount uses the same lock and holds it until the call with 0.
  EXPECT_EQ(SemVal(), 0);
  ASSERT_EQ(VORNBootEfiMountControl(0), 0);
  EXPECT_EQ(SemVal(), 1);
  EXPECT_EQ(root.Read("/proc/mounts"), "");
}

}  // namespace
