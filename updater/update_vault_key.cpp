#include <sodium.h>

#include <string>

#include "platform/sys.h"
#include "updater/hook_actions.h"
#include "updater/pki_vault.h"
#include "updater/secure_bytes.h"
#include "updater/updt_log.h"

namespace {

// The packages' own copies of the PKI library hold the old key's code.
void RemovePackageLibraryCopies() {
  static const char* const kPackages[] = {"Docker", "Virtualization", "PostHall-Server",
                                          "SwiftlyServer"};
  for (const char* pkg : kPackages) {
    for (const char* lib : {"libvornpki.so", "libvornpki.so.6"}) {
      std::string path = std::string("/var/packages/") + pkg + "/target/lib/" + lib;
      vxm::sys::unlink(path.c_str());
    }
  }
}

// The content moves from the legacy key to the current one.
int MoveToCurrentKey() {
  if (!VORNPKIVaultOpen()) {
    UPDT_LOG(kSrcHookPreLib, "UpdateVornPKIVaultKey fail (open)");
    return -1;
  }
  if (VORNPKIVaultVerify()) {
    UPDT_LOG(kSrcHookPreLib, "new vault, skip update");
    return 0;
  }
  SecureBytes content(kVornPKIVaultContent);
  if (!content) return -1;
  int rc = 0;
  if (!VORNPKIVaultLoadLegacy(content.get(), content.size())) {
    UPDT_LOG(kSrcHookPreLib, "UpdateVornPKIVaultKey fail (load)");
    rc = -1;
  } else if (!VORNPKIVaultFlush(content.get(), content.size())) {
    UPDT_LOG(kSrcHookPreLib, "UpdateVornPKIVaultKey fail (flush)");
    rc = -1;
  } else {
    RemovePackageLibraryCopies();
  }
  return rc;
}

}  // namespace

int UpdateVornPKIVaultKey(void) {
  if (sodium_init() < 0) return -1;
  int rc = MoveToCurrentKey();
  if (!VORNPKIVaultSetPerm()) {
    UPDT_LOG(kSrcHookPreLib, "UpdateVornPKIVaultKey fail (close)");
    rc = -1;
  }
  return rc;
}
