// A machine that a full update (analysis, boot device, staging) carries
// through to the end: the sample machine with a system partition that
// takes the patch, a volume, the tools, and a boot device of one layout
// with a patch image for it. What a failed run must leave as it found it
// is taken as a snapshot.
#pragma once

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "support/flash.h"
#include "support/root.h"

namespace updt_test {

enum class BootLayout { kRawFlash, kBootPartition };

// The raw flash's FIS records: the template's partitions in 64 KiB erase
// blocks, the ramdisk's with room to give.
std::vector<vxm::test::FisRecord> FlashRecords();

// Every entry below a folder: relative path -> bytes ("<dir>" for a folder,
// "-> target" for a symbolic link).
using Tree = std::map<std::string, std::string>;

struct MachineState {
  Tree boot;    // the boot device: flash partitions, boot partition files
  Tree volume;  // the volume without the patch folder
  Tree patch;   // the patch folder without the run's own backup folders
  bool operator==(const MachineState&) const = default;
};

// Far beyond a run's need; a run that waits on a FIFO meets it.
inline constexpr std::chrono::seconds kFifoRunLimit{20};

class FullMachine {
 public:
  // kernelSize: the raw flash's new kernel (its partition holds 0x30000
  // bytes; a larger one takes erase blocks from the ramdisk's).
  explicit FullMachine(BootLayout layout = BootLayout::kRawFlash, size_t kernelSize = 0x20123);
  ~FullMachine();
  FullMachine(const FullMachine&) = delete;
  FullMachine& operator=(const FullMachine&) = delete;
  const vxm::test::TestRoot& root() const { return root_; }
  MachineState State() const;
  // The updater on this machine with argv {argv0, args...}; waits are cut
  // to nothing.
  vxm::test::UpdaterRun Run(const std::vector<std::string>& args,
                            const std::string& argv0 = "/volume1/upd@te/updater",
                            std::chrono::milliseconds limit = vxm::test::kRunLimit) const;
  // The same within a bound of the test's own.
  vxm::test::UpdaterRun Run(const std::vector<std::string>& args,
                            std::chrono::milliseconds limit) const {
    return Run(args, "/volume1/upd@te/updater", limit);
  }
  // The patch's kernel image.
  const std::string& Kernel() const { return kernel_; }
  // The text up to the progress record's second ':' ("C:-26:").
  std::string Record() const;
  std::string Log() const { return root_.Read("/var/log/vornupdate.log"); }
  BootLayout layout() const { return layout_; }

  // What a complete update has not left here ("" when it is all there):
  // the archive with its line, the packages, the new kernel on the boot
  // device, and on raw flash every FIS entry naming its partition as the
  // flash has it, with the partitions the patch leaves alone holding
  // their data.
  std::string Incomplete() const;

  // Wraps every tool of the machine (copies of the originals run behind the
  // wrappers): each call made while the progress record is at `stage`
  // is listed in StagingCalls(), and the call numbered `killAt` (from 1;
  // 0: none), or the first whose command line holds `holding`, kills the
  // updater before the tool runs or, with `afterTool`, right after it; one
  // kill at most. May be called again to move the kill.
  void KillAtCall(char stage, int killAt, bool afterTool, const std::string& holding = "") const;
  void KillAtStagingCall(int killAt, bool afterTool, const std::string& holding = "") const {
    KillAtCall('C', killAt, afterTool, holding);
  }
  std::vector<std::string> StagingCalls() const;
  // Waits until children that a killed run left behind have ended: they
  // hold its run lock.
  void AwaitRunLock() const;

 private:
  vxm::test::TestRoot root_;
  BootLayout layout_;
  std::string kernel_;
  mutable bool wrapped_ = false;
};

// The entries that differ between two trees, one per line ("+name",
// "-name" or "~name"); "" when they are the same.
std::string Differences(const Tree& before, const Tree& after);

Tree ReadTree(const std::string& hostDir, const std::vector<std::string>& leaveOut = {});

}  // namespace updt_test
