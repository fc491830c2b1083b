// VERSION files: the installed system's records (vorninfo.conf and
// etc.defaults/VERSION), the patch's VERSION, the upgrade-path rule over
// what they gave, the unique check of a small update and the tag order.
#include "updater/version.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>

#include "fuzz_root.h"

namespace {
constexpr const char* kPatch = "/volume1/upd@te";
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vxm::fuzz::Root& root = vxm::fuzz::Root::Get();
  root.Reset();
  FuzzedDataProvider in(data, size);
  const bool allowSameA = in.ConsumeBool();
  const bool allowSameB = in.ConsumeBool();
  root.Write("/etc.defaults/vorninfo.conf", in.ConsumeRandomLengthString(512));
  root.Write("/etc.defaults/VERSION", in.ConsumeRandomLengthString(1024));
  root.Write(std::string(kPatch) + "/VERSION", in.ConsumeRemainingBytesAsString());

  UPDTSysVersion sys;
  UPDTPatchVersion patch;
  int sysErr = 0, patchErr = 0, err = 0;
  const bool sysOk = UPDTSysVersionGet("/", &sys, &sysErr) == 0;
  const bool patchOk = UPDTPatchVersionGet(kPatch, &patch, &patchErr) == 0;
  // The readers leave their records filled (or zeroed) either way.
  UPDTCheckVersion(&sys, &patch, allowSameA, allowSameB, &err);
  UPDTParseVersionTag(sys.productversion, patch.productversion);
  UPDTParseVersionTag(patch.productversion, sys.productversion);
  UPDTParseVersionTag(sys.unique, patch.unique);
  if (sysOk || patchOk) UPDTSmallUpdateUniqueCheck(kPatch);
  return 0;
}
