// The disk compatibility database of the machine's place: the verdict for
// the disk at a build, at the installed build, and the model lookup and
// time lines for a fuzzed model, firmware and version text.
#include <fuzzer/FuzzedDataProvider.h>
#include <json-c/json.h>

#include <cstdint>
#include <string>

#include "fuzz_disk.h"
#include "hw/compat/compat_internal.h"
#include "hw/compat/json_file.h"
#include "hw/hw.h"

namespace {
constexpr const char* kDb = "/var/lib/disk-compatibility/vx1621_host_v7.db";
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const vxm::fuzz::DiskMachine& machine = vxm::fuzz::DiskMachine::Fresh();
  FuzzedDataProvider in(data, size);
  const int build = in.ConsumeIntegral<int>();
  const int nano = in.ConsumeIntegral<int>();
  const std::string model = in.ConsumeRandomLengthString(64);
  const std::string firmware = in.ConsumeRandomLengthString(64);
  const std::string version = in.ConsumeRandomLengthString(64);
  machine.Write(kDb, in.ConsumeRemainingBytesAsString());

  VORNDiskCompatibilityGet(vxm::fuzz::DiskMachine::kDisk, build, nano, 1);
  VORNDiskCompatibilityGetCurrent(vxm::fuzz::DiskMachine::kDisk, 0);

  vxm::hw::JsonPtr db = vxm::hw::LoadJsonFile(kDb);
  json_object* info = nullptr;
  if (!db || !json_object_object_get_ex(db.get(), "disk_compatbility_info", &info)) return 0;
  vxm::hw::ModelCompatibility(info, model.c_str(), firmware.c_str(), version.c_str());
  if (!json_object_is_type(info, json_type_object)) return 0;
  json_object_object_foreach(info, key, entry) {
    (void)key;
    if (!json_object_is_type(entry, json_type_object)) continue;
    json_object_object_foreach(entry, fw, timeline) {
      (void)fw;
      int level = 0;
      VORNDiskCompatibilityTimelineGet(timeline, version.c_str(), &level);
      char text[32];
      VORNJsonStringGet(timeline, "vxm_ver", text, sizeof text);
    }
  }
  return 0;
}
