// Version hooks: work run on the live system just before (pre) or after
// (post) the staging, only when the update starts from an old enough build.
#pragma once

#include <cstdint>

enum { UPDT_HOOK_SOFT = 1, UPDT_HOOK_HARD = 2 };

struct UPDTHookEntry {
  uint32_t version;  // 0: every update; else builds up to this one
  int (*action)(void);
  int type;
};

// Ended by a row without an action.
extern const UPDTHookEntry gUPDTPreHooks[];
extern const UPDTHookEntry gUPDTPostHooks[];

// kind 1: the pre-hooks; anything else: the post-hooks.
int UPDTRunHooks(int kind);
// The same walk over any table.
int UPDTRunHookTable(const UPDTHookEntry* table, int kind);
int UPDTExecHookAction(const UPDTHookEntry* entry, unsigned int build);
// The action's exit status in a child; -1 when the fork or the wait fails,
// 128 + the signal number when a signal ended the child.
int UPDTForkExecHook(int (*action)(void));
