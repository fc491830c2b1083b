#include "updater/hooks.h"

#include <sys/wait.h>

#include <cstdlib>

#include "core/command.h"
#include "updater/hook_actions.h"
#include "updater/updt_log.h"
#include "vlibc/file.h"
#include "vlibc/proc.h"

namespace {

constexpr const char* kSrc = kSrcHook;
constexpr const char* kVersionFile = "/etc.defaults/VERSION";

int NoAction(void) { return 0; }

unsigned int InstalledBuild() {
  char buf[16] = "";
  if (VLIBCFileGetKeyValue(kVersionFile, "buildnumber", buf, sizeof buf, 0) < 0) {
    UPDT_LOG(kSrc, "Failed to get buildnum from %s", kVersionFile);
    return 0;
  }
  return static_cast<unsigned int>(std::strtoul(buf, nullptr, 10));
}

}  // namespace

const UPDTHookEntry gUPDTPreHooks[] = {
    {0, NoAction, UPDT_HOOK_HARD},
    {0, UPDTHookHAPreRemote, UPDT_HOOK_HARD},
    {0, UPDTHookHAPre, UPDT_HOOK_HARD},
    {0, UPDTHookCopyHAInfo, UPDT_HOOK_HARD},
    {23722, UpdateVornPKIVaultKey, UPDT_HOOK_SOFT},
    {25000, UPDTHookSyncKPTI, UPDT_HOOK_HARD},
    {0, nullptr, 0},
};

const UPDTHookEntry gUPDTPostHooks[] = {
    {0, NoAction, UPDT_HOOK_HARD},
    {0, nullptr, 0},
};

int UPDTForkExecHook(int (*action)(void)) {
  vlibc::CommandResult r = vlibc::RunInChild(action, VLIBC_FORK_NULL_STDIO);
  if (!r.started) {
    UPDT_LOG(kSrc, "fork failed");
    return -1;
  }
  if (!r.waited) return -1;
  if (r.signaled()) return 128 + WTERMSIG(r.status);
  return r.exitCode();
}

int UPDTExecHookAction(const UPDTHookEntry* entry, unsigned int build) {
  if (entry == nullptr || entry->action == nullptr) {
    UPDT_LOG(kSrc, "bad parameter");
    return -1;
  }
  if (entry->version != 0) {
    if (entry->version < build) return 0;
    UPDT_LOG(kSrc, "execute hook action for version: %d", static_cast<int>(entry->version));
  }
  int r = UPDTForkExecHook(entry->action);
  if (r != 0) UPDT_LOG(kSrc, "failed to execute action: %d", static_cast<int>(entry->version));
  return r;
}

int UPDTRunHookTable(const UPDTHookEntry* table, int kind) {
  unsigned int build = InstalledBuild();
  for (const UPDTHookEntry* e = table; e->action != nullptr; ++e) {
    int r = UPDTExecHookAction(e, build);
    if (r == 0) continue;
    if (kind == 1) {
      if (e->type == UPDT_HOOK_HARD) {
        UPDT_LOG(kSrc, "upgrade flow is interruptted by hard type pre-hook, err=%d", r);
        return r;
      }
    } else {
      UPDT_LOG(kSrc, "post-hook of version %d failed, err=%d", static_cast<int>(e->version), r);
    }
  }
  return 0;
}

int UPDTRunHooks(int kind) {
  return UPDTRunHookTable(kind == 1 ? gUPDTPreHooks : gUPDTPostHooks, kind);
}
