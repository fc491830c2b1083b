// Pieces of a machine for the staging and space-check tests: mount tools,
// the partition tool, and a reader of every progress record.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "support/root.h"

namespace updt_test {

// /bin/mount and /bin/umount that edit the root's mount table as the real
// tools edit the kernel's, and record their calls. mountExit != 0: mount
// fails without mounting.
void StubMountTools(const vxm::test::TestRoot& root, int mountExit = 0);

// /sbin/sfdisk answering "-N<p>" with a row for each partition given as
// {start, sectors}; other partitions get no output.
void StubSfdisk(const vxm::test::TestRoot& root,
                const std::map<int, std::pair<uint64_t, int64_t>>& parts);

// <dir>/hda1.tgz: `text` packed with xz, as a patch carries its system.
void WriteSystemArchive(const vxm::test::TestRoot& root, const std::string& dir,
                        const std::string& text);

// The user message of a system volume that cannot take the patch.
inline constexpr const char* kSystemVolumeMessage =
    "extramsg=\"System volume is insufficient to extract upgrade patch, please backup all files "
    "and restore to factory default.\"\n";

// Reads every record a run writes: the progress file is made a pipe.
class ProgressPipe {
 public:
  explicit ProgressPipe(const vxm::test::TestRoot& root);
  ~ProgressPipe();
  ProgressPipe(const ProgressPipe&) = delete;
  ProgressPipe& operator=(const ProgressPipe&) = delete;
  std::string Records();

 private:
  int fd_ = -1;
};

}  // namespace updt_test
