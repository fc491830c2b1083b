// The PKI vault: 496 bytes of the platform's PKI secrets sealed with a key
// derived from the machine's identity, never stored. The file is the
// ciphertext and its 16-byte tag, 512 bytes in all, root-owned, mode 0400.
#pragma once

#include <cstddef>

inline constexpr const char* kVornPKIVaultPath = "/.system_info/Sone.9";
inline constexpr size_t kVornPKIVaultContent = 496;
inline constexpr size_t kVornPKIVaultFile = 512;

// 1 on success, 0 on failure; a content length other than 496 fails at once.
int VORNPKIVaultLoad(unsigned char* content, size_t length);
int VORNPKIVaultLoadLegacy(unsigned char* content, size_t length);
int VORNPKIVaultFlush(const unsigned char* content, size_t length);
// 1 when the file decrypts with the current key; silent otherwise.
int VORNPKIVaultVerify(void);
int VORNPKIVaultSetPerm(void);  // always 1
int VORNPKIVaultExists(void);
int VORNPKIVaultOpen(void);                  // always 1
int VORNPKIVaultKeyGet(unsigned char* key);  // 32 bytes
// The key older systems sealed the vault with (32 bytes); 1 or 0.
int VORNPKIVaultLegacyKeyGet(unsigned char* key);
