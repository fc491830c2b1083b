#include "updater/pki_vault.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <syslog.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "core/file_regular.h"
#include "platform/io.h"
#include "platform/log.h"
#include "platform/sys.h"
#include "updater/machine_identity.h"
#include "updater/secure_bytes.h"

namespace {

constexpr size_t kKey = crypto_aead_xchacha20poly1305_ietf_KEYBYTES;
constexpr size_t kNonce = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr size_t kDigest = 16;
static_assert(kVornPKIVaultFile ==
              kVornPKIVaultContent + crypto_aead_xchacha20poly1305_ietf_ABYTES);

using vxm::log::Syslog;

// BLAKE2b-256 over the serial and MAC digests and a third digest.
bool KeyOver(const unsigned char* third, unsigned char* key) {
  SecureBytes serial(kDigest), mac(kDigest);
  if (!serial || !mac) return false;
  if (!VORNMachineSerialDigestKey(serial.get(), kDigest)) return false;
  if (!VORNMachineMacDigest(mac.get(), kDigest)) return false;
  crypto_generichash_state state;
  bool ok = crypto_generichash_init(&state, nullptr, 0, kKey) == 0 &&
            crypto_generichash_update(&state, serial.get(), kDigest) == 0 &&
            crypto_generichash_update(&state, mac.get(), kDigest) == 0 &&
            crypto_generichash_update(&state, third, kDigest) == 0 &&
            crypto_generichash_final(&state, key, kKey) == 0;
  sodium_memzero(&state, sizeof state);
  return ok;
}

// The whole of /proc/cpuinfo, as the older systems hashed it.
bool WholeCpuinfoDigest(unsigned char* out) {
  vxm::UniqueFd fd(vxm::sys::open("/proc/cpuinfo", O_RDONLY | O_CLOEXEC));
  if (!fd) return false;
  crypto_generichash_state state;
  if (crypto_generichash_init(&state, nullptr, 0, kDigest) != 0) return false;
  unsigned char buf[4096];
  for (;;) {
    ssize_t n = vxm::io::ReadFull(fd.get(), buf, sizeof buf);
    if (n < 0) return false;
    if (n == 0) break;
    crypto_generichash_update(&state, buf, static_cast<size_t>(n));
    if (static_cast<size_t>(n) < sizeof buf) break;
  }
  return crypto_generichash_final(&state, out, kDigest) == 0;
}

bool NonceGet(unsigned char* nonce) { return VORNMachineSerialDigestNonce(nonce, kNonce) == 1; }

enum class Read { kOk, kOpen, kShape, kShort, kDecrypt };

// Steps shared by the loads and the verify; `quiet` for the verify.
Read ReadSealed(const unsigned char* key, const unsigned char* nonce, unsigned char* content,
                bool quiet) {
  // A FIFO in the vault's place is not waited on.
  struct stat st;
  vxm::UniqueFd fd(vlibc::file::OpenRegular(kVornPKIVaultPath, O_RDONLY, &st));
  if (!fd && (errno == EINVAL || errno == EISDIR)) {
    if (!quiet) Syslog(LOG_CRIT, "invalid Vault: !S_ISREG");
    return Read::kShape;
  }
  if (!fd) {
    if (!quiet) Syslog(LOG_CRIT, "unable to load the Vault (open), %s", std::strerror(errno));
    return Read::kOpen;
  }
  if (st.st_size != static_cast<off_t>(kVornPKIVaultFile)) {
    if (!quiet) Syslog(LOG_CRIT, "invalid Vault: st_size");
    return Read::kShape;
  }
  unsigned char sealed[kVornPKIVaultFile];
  if (vxm::io::ReadFull(fd.get(), sealed, sizeof sealed) != static_cast<ssize_t>(sizeof sealed)) {
    if (!quiet) Syslog(LOG_ERR, "unable to read the Vault");
    return Read::kShort;
  }
  unsigned long long outLen = 0;
  Read r = Read::kOk;
  if (crypto_aead_xchacha20poly1305_ietf_decrypt(content, &outLen, nullptr, sealed, sizeof sealed,
                                                 nullptr, 0, nonce, key) != 0) {
    if (!quiet) Syslog(LOG_ERR, "fail to decrypt vault");
    r = Read::kDecrypt;
  }
  if (fd.Close() != 0 && !quiet)
    Syslog(LOG_CRIT, "unable to load the Vault (close), %s", std::strerror(errno));
  return r;
}

int Load(unsigned char* content, size_t length, bool legacy) {
  if (!content || length != kVornPKIVaultContent) return 0;
  SecureBytes key(kKey);
  SecureBytes nonce(kNonce);
  if (!key || !nonce) return 0;
  if (!(legacy ? VORNPKIVaultLegacyKeyGet(key.get()) : VORNPKIVaultKeyGet(key.get()))) {
    Syslog(LOG_ERR, legacy ? "fail to get legacy key" : "fail to get key");
    return 0;
  }
  if (!NonceGet(nonce.get())) {
    Syslog(LOG_ERR, "fail to get nonce");
    return 0;
  }
  if (ReadSealed(key.get(), nonce.get(), content, false) == Read::kOk) return 1;
  sodium_memzero(content, length);
  return 0;
}

}  // namespace

int VORNPKIVaultKeyGet(unsigned char* key) {
  if (!key) return 0;
  SecureBytes cpu(kDigest);
  if (!cpu || !VORNMachineCpuDigest(cpu.get(), kDigest)) return 0;
  return KeyOver(cpu.get(), key) ? 1 : 0;
}

int VORNPKIVaultLegacyKeyGet(unsigned char* key) {
  if (!key) return 0;
  SecureBytes cpu(kDigest);
  return cpu && WholeCpuinfoDigest(cpu.get()) && KeyOver(cpu.get(), key) ? 1 : 0;
}

int VORNPKIVaultLoad(unsigned char* content, size_t length) { return Load(content, length, false); }

int VORNPKIVaultLoadLegacy(unsigned char* content, size_t length) {
  return Load(content, length, true);
}

int VORNPKIVaultVerify(void) {
  SecureBytes key(kKey);
  SecureBytes nonce(kNonce);
  SecureBytes content(kVornPKIVaultContent);
  if (!key || !nonce || !content) return 0;
  if (!VORNPKIVaultKeyGet(key.get())) {
    Syslog(LOG_ERR, "fail to get key");
    return 0;
  }
  if (!NonceGet(nonce.get())) {
    Syslog(LOG_ERR, "fail to get nonce");
    return 0;
  }
  return ReadSealed(key.get(), nonce.get(), content.get(), true) == Read::kOk ? 1 : 0;
}

// Sealed into a new file beside the vault and renamed over it, so that a
// failed or cut flush never destroys the only copy.
int VORNPKIVaultFlush(const unsigned char* content, size_t length) {
  if (!content || length != kVornPKIVaultContent) return 0;
  SecureBytes key(kKey);
  SecureBytes nonce(kNonce);
  if (!key || !nonce) return 0;
  if (!VORNPKIVaultKeyGet(key.get())) {
    Syslog(LOG_ERR, "fail to get key");
    return 0;
  }
  if (!NonceGet(nonce.get())) {
    Syslog(LOG_ERR, "fail to get nonce");
    return 0;
  }
  unsigned char sealed[kVornPKIVaultFile];
  unsigned long long sealedLen = 0;
  if (crypto_aead_xchacha20poly1305_ietf_encrypt(sealed, &sealedLen, content, length, nullptr, 0,
                                                 nullptr, nonce.get(), key.get()) != 0 ||
      sealedLen != sizeof sealed) {
    Syslog(LOG_CRIT, "unable to flush the Vault (encrypt)");
    return 0;
  }
  using Step = vxm::io::ReplaceFile::Step;
  Step failed = Step::kNone;
  if (vxm::io::ReplaceWhole(kVornPKIVaultPath, sealed, sizeof sealed,
                            vxm::io::ReplaceOptions().Mode(0400), &failed))
    return 1;
  const char* step = failed == Step::kCreate || failed == Step::kMode ? "open"
                     : failed == Step::kWrite                         ? "write"
                     : failed == Step::kSync                          ? "fsync"
                                                                      : "close";
  Syslog(LOG_CRIT, "unable to flush the Vault (%s), %s", step, std::strerror(errno));
  return 0;
}

int VORNPKIVaultSetPerm(void) {
  if (vxm::sys::chown(kVornPKIVaultPath, 0, 0) != 0 && errno != ENOENT)
    Syslog(LOG_CRIT, "unable to chown the Vault");
  if (vxm::sys::chmod(kVornPKIVaultPath, 0400) != 0 && errno != ENOENT)
    Syslog(LOG_CRIT, "unable to chmod the Vault");
  return 1;
}

int VORNPKIVaultExists(void) {
  struct stat st;
  return vxm::sys::stat(kVornPKIVaultPath, &st) == 0 ? 1 : 0;
}

int VORNPKIVaultOpen(void) { return 1; }
