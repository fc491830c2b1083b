// The disk action rules: the platform's table and the machine model's
// custom table, each read alone (required and optional), then the actions
// their rules give the machine's disk.
#include <fuzzer/FuzzedDataProvider.h>
#include <regex.h>

#include <cstdint>
#include <string>

#include "fuzz_disk.h"
#include "hw/hw.h"

namespace {

constexpr const char* kRules = "/var/lib/diskaction/diskaction.xml";
// Carries the model name that DiskMachine sets up, in lower case.
constexpr const char* kCustom = "/var/lib/diskaction/vx1621_diskaction_custom.xml";

// Reads one table and matches each entry's version and model against the build and the disk.
// Results are dropped, since the target looks for crashes and not for verdicts.
void Parse(const char* path, const char* xpath, int optional, int build) {
  VORNDiskActionEnum set{};
  if (VORNDiskParseEnum(path, &set, xpath, optional) == 0) {
    for (int i = 0; i < set.count; ++i) {
      const VORNDiskActionEntry& e = set.entries[i];
      VORNDiskVersionRangeMatch(build, e.version);
      VORNDiskRegexMatch(vxm::fuzz::DiskMachine::kModel, e.model, REG_EXTENDED, REG_NOTEOL, 0);
    }
  }
  // Runs after a failed parse too, which is why set starts zeroed.
  VORNDiskParseEnumFree(&set);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const vxm::fuzz::DiskMachine& machine = vxm::fuzz::DiskMachine::Fresh();
  FuzzedDataProvider in(data, size);
  const int build = in.ConsumeIntegral<int>();
  const bool custom = in.ConsumeBool();
  // Taken from the input even when custom is false, so that flag does not shift the bytes of the
  // main rules.
  const std::string customRules = in.ConsumeRandomLengthString(2048);
  machine.Write(kRules, in.ConsumeRemainingBytesAsString());
  if (custom) machine.Write(kCustom, customRules);

  // Without the custom file, both settings of optional also meet a missing path.
  for (int optional : {0, 1}) {
    Parse(kRules, "/disk_control/disk", optional, build);
    Parse(kCustom, "/disk_control_custom/disk", optional, build);
  }
  unsigned mask = 0;
  DISK_ACTION_LIST* list = nullptr;
  VORNDiskConfigDiskActionGet(vxm::fuzz::DiskMachine::kDisk, &mask, &list);
  VORNDiskActionListFree(&list);
  return 0;
}
