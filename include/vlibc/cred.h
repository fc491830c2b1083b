// Credential switching to another user, by name, password entry or the
// owner of an executable. All return 1 on success and 0 on failure; every
// failure is logged at LOG_AUTH | LOG_ERR.
#pragma once

#include <pwd.h>

#include <string>

// Regains root first (refused: logged, 0), then takes pw's groups and ids: the effective ones alone
// when temporary, else real, effective and saved. 1 or 0; no error code.
int ResetCredentials(struct passwd pw, int temporary);
// ResetCredentials for the user of that name.
int ResetCredentialsByName(const char* name, int temporary);
// The same.
int ResetCredentialsByName(const std::string& name, int temporary);
// ResetCredentials, for good, to the owner of path (links followed when asked).
int ResetCredentialsByExecutable(const char* path, int followLinks);
// The same.
int ResetCredentialsByExecutable(const std::string& path, int followLinks);
// ResetCredentials without regaining root first.
int VLIBIResetCredentialsByPasswd(struct passwd pw, int temporary);
// ResetCredentialsByName without regaining root first.
int VLIBIResetCredentialsByName(const char* name, int temporary);
// The same.
int VLIBIResetCredentialsByName(const std::string& name, int temporary);
// ResetCredentialsByExecutable without regaining root first.
int VLIBIResetCredentialsByExecutable(const char* path, int followLinks);
// The same.
int VLIBIResetCredentialsByExecutable(const std::string& path, int followLinks);

// Raises the effective ids back to root; 1 when they are root afterwards,
// else 0, nothing logged and no error code. Works only while the real or
// saved user id is root.
int VLIBICredentialsRegainRoot(void);
