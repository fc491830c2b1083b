#include <sodium.h>

#include <string>

#include "platform/sys.h"
#include "updater/hook_actions.h"
#include "updater/pki_vault.h"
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
  unsigned char* content = static_cast<unsigned char*>(sodium_malloc(kVornPKIVaultContent));
  if (!content) return -1;
  int rc = 0;
  if (!VORNPKIVaultLoadLegacy(content, kVornPKIVaultContent)) {
    UPDT_LOG(kSrcHookPreLib, "UpdateVornPKIVaultKey fail (load)");
    rc = -1;
  } else if (!VORNPKIVaultFlush(content, kVornPKIVaultContent)) {
    UPDT_LOG(kSrcHookPreLib, "UpdateVornPKIVaultKey fail (flush)");
    rc = -1;
  } else {
    RemovePackageLibraryCopies();
  }
  sodium_free(content);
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
