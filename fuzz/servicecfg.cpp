// Service configuration files: a default file, its override and runtime
// layers and a second default file, through the format check, the layer
// readers, the merged view and what is read from it, a change written to a
// layer, and the walk that sets bad default files aside.
#include <fuzzer/FuzzedDataProvider.h>
#include <json-c/json.h>

#include <cstdint>
#include <string>

#include "fuzz_root.h"
#include "vlibc/szlist.h"
#include "volume/volume.h"

namespace {

constexpr const char* kService = "svc";
constexpr int kTypes[] = {
    VORN_SERVICE_INFO_VOLUME,   VORN_SERVICE_INFO_SHARE,    VORN_SERVICE_INFO_UPSTART,
    VORN_SERVICE_INFO_SYSV,     VORN_SERVICE_INFO_REQUIRED, VORN_SERVICE_INFO_CONFLICT,
    VORN_SERVICE_INFO_FIREWALL, VORN_SERVICE_INFO_CUSTOM,   VORN_SERVICE_INFO_REQUEST,
};

std::string PathOf(int kind, const char* service) {
  char path[4095];
  return VORNServiceCfgConfigPathGet(kind, service, path, sizeof path) == 0 ? path : "";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vxm::fuzz::Root& root = vxm::fuzz::Root::Get();
  root.Reset();
  FuzzedDataProvider in(data, size);
  const uint8_t change = in.ConsumeIntegral<uint8_t>();
  const std::string override = in.ConsumeRandomLengthString(1024);
  const std::string runtime = in.ConsumeRandomLengthString(1024);
  const std::string other = in.ConsumeRandomLengthString(1024);
  const std::string defaults = in.ConsumeRemainingBytesAsString();
  const std::string path = PathOf(VORN_SERVICE_CFG_DEFAULT, kService);
  root.Write(path, defaults);
  if (!override.empty()) root.Write(PathOf(VORN_SERVICE_CFG_OVERRIDE, kService), override);
  if (!runtime.empty()) root.Write(PathOf(VORN_SERVICE_CFG_RUNTIME, kService), runtime);
  root.Write(PathOf(VORN_SERVICE_CFG_DEFAULT, "other"), other);

  VORNServiceCfgValidate(path.c_str());
  for (int kind : {VORN_SERVICE_CFG_DEFAULT, VORN_SERVICE_CFG_OVERRIDE, VORN_SERVICE_CFG_RUNTIME})
    json_object_put(VORNServiceCfgRootObjectGet(kService, kind));
  json_object_put(VORNServiceCfgMergedObjectGet(kService));
  char value[16];
  VORNServiceCfgStringValueGet(kService, "auto_start", value, sizeof value);
  int key = 0;
  VORNServiceCfgServiceRunkeyGet(kService, &key);
  VORNServiceIsEnabled(kService);
  VORNServiceIsPackage(kService);
  for (int type : kTypes) {
    vlibc::SzList list;
    VORNServiceCfgConfigInfoGet(kService, type, list.addr());
  }
  // A change rewrites a layer (synced to disk): one input in eight.
  if ((change & 7) == 0) {
    vlibc::SzList list;
    VLIBCSzListPush(list.addr(), "volume1");
    const int type = kTypes[(change >> 3) % (sizeof kTypes / sizeof *kTypes)];
    if (VORNServiceCfgConfigInfoSet(kService, type, list.get()) == 0) {
      vlibc::SzList back;
      VORNServiceCfgConfigInfoGet(kService, type, back.addr());
    }
  }
  vlibc::SzList paths(16);
  VORNServiceCfgEnum(paths.addr());
  vlibc::SzList names(16);
  VORNServiceEnum(names.addr());
  return 0;
}
