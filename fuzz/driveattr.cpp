// The drive attribute database: the shipped file copied to /tmp and read,
// or a copy already there read in its place; the disk's model entry and
// its bundle configuration.
#include <fuzzer/FuzzedDataProvider.h>
#include <json-c/json.h>

#include <cstdint>
#include <string>

#include "fuzz_disk.h"
#include "hw/hw.h"

namespace {
constexpr const char* kShipped = "/var/lib/drive_attribute/drive_attribute.db";
constexpr const char* kCopy = "/tmp/drive_attribute.db";
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const vxm::fuzz::DiskMachine& machine = vxm::fuzz::DiskMachine::Fresh();
  FuzzedDataProvider in(data, size);
  const bool copied = in.ConsumeBool();
  const std::string db = in.ConsumeRemainingBytesAsString();
  machine.Write(copied ? kCopy : kShipped, db);

  json_object_put(VORNDriveAttributeDbModelGet(vxm::fuzz::DiskMachine::kDisk));
  VORNDriveBundleModelConf* conf = nullptr;
  if (VORNDriveBundleModelConfGet(vxm::fuzz::DiskMachine::kDisk, &conf) == 0) {
    for (const VORNDriveBundleSmartAttr* a = conf->pAttrs; a; a = a->pNext) {
      // Every attribute of the list is read, as the wear figures are.
      volatile uint64_t sink = a->mask + static_cast<uint32_t>(a->id) +
                               static_cast<uint32_t>(a->shift) + static_cast<uint32_t>(a->kind);
      (void)sink;
    }
  }
  VORNDriveBundleModelConfFree(&conf);
  return 0;
}
