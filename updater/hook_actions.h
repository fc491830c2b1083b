// The actions of the pre-hooks.
#pragma once

int UPDTHookHAPreRemote(void);
int UPDTHookHAPre(void);
int UPDTHookCopyHAInfo(void);
int UpdateVornPKIVaultKey(void);
int UPDTHookSyncKPTI(void);
