#include "updater/service_reason.h"
#include "updater/updt_log.h"
#include "vlibc/errstate.h"
#include "vlibc/szlist.h"
#include "volume/volume.h"

namespace {
constexpr const char* kSrc = kSrcUpdater;
constexpr const char* kReason = "vxm-upgrade";
}  // namespace

void UPDTServiceReasonReset(void) {
  vlibc::SzList services(1024), reasons(1024);
  if (!services || !reasons) {
    UPDT_LOG(kSrc, "Failed to alloc list " VLIBC_ERR_FMT, VLIBC_ERR_ARGS);
    return;
  }
  if (VORNServiceEnum(services.addr()) < 0) {
    UPDT_LOG(kSrc, "Failed to enum service " VLIBC_ERR_FMT, VLIBC_ERR_ARGS);
    return;
  }
  for (int i = 0; i < services.count(); ++i) {
    const char* name = services[i];
    if (!VORNServiceIsPackage(name)) continue;
    VLIBCSzListReset(reasons.get());
    if (VORNServiceCfgConfigInfoGet(name, VORN_SERVICE_INFO_CUSTOM, reasons.addr()) < 0) {
      UPDT_LOG(kSrc, "Failed to get info of %s " VLIBC_ERR_FMT, name, VLIBC_ERR_ARGS);
      continue;
    }
    int at = VLIBCSzListFind(reasons.get(), kReason);
    if (at < 0) continue;
    if (!VLIBCSzListRemove(reasons.get(), at) ||
        VORNServiceCfgConfigInfoSet(name, VORN_SERVICE_INFO_CUSTOM, reasons.get()) < 0) {
      UPDT_LOG(kSrc, "Failed to reset %s " VLIBC_ERR_FMT, name, VLIBC_ERR_ARGS);
    }
  }
}
