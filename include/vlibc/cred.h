// Credential switching to another user, by name, password entry or the
// owner of an executable. All return 1 on success and 0 on failure; every
// failure is logged at LOG_AUTH | LOG_ERR.
#pragma once

#include <pwd.h>

#include <string>

int ResetCredentials(struct passwd pw, int temporary);
int ResetCredentialsByName(const char* name, int temporary);
int ResetCredentialsByName(const std::string& name, int temporary);
int ResetCredentialsByExecutable(const char* path, int followLinks);
int ResetCredentialsByExecutable(const std::string& path, int followLinks);
int VLIBIResetCredentialsByPasswd(struct passwd pw, int temporary);
int VLIBIResetCredentialsByName(const char* name, int temporary);
int VLIBIResetCredentialsByName(const std::string& name, int temporary);
int VLIBIResetCredentialsByExecutable(const char* path, int followLinks);
int VLIBIResetCredentialsByExecutable(const std::string& path, int followLinks);

// Raises the effective ids back to root; 1 when they are root afterwards.
// Works only while the real or saved user id is root.
int VLIBICredentialsRegainRoot(void);
