// The PKI vault file and the machine identity that its key and nonce come
// from (serial number, MAC address list, /proc/cpuinfo): the loads with
// the current and the legacy key, the verify, and the pre-hook that moves
// a vault to the current key. A vault is raw bytes, or content sealed with
// either key and then perhaps changed; what was sealed unchanged must load
// back as it was, and a changed one never loads.
#include <fuzzer/FuzzedDataProvider.h>
#include <sodium.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_root.h"
#include "updater/hook_actions.h"
#include "updater/machine_identity.h"
#include "updater/pki_vault.h"

namespace {

enum Seal { kRaw, kCurrent, kLegacy };

using Bytes = std::vector<unsigned char>;

// The content sealed as older systems did, with the legacy key.
bool SealLegacy(const Bytes& content, Bytes* sealed) {
  unsigned char key[crypto_aead_xchacha20poly1305_ietf_KEYBYTES];
  unsigned char nonce[crypto_aead_xchacha20poly1305_ietf_NPUBBYTES];
  if (!VORNPKIVaultLegacyKeyGet(key) || !VORNMachineSerialDigestNonce(nonce, sizeof nonce))
    return false;
  sealed->resize(kVornPKIVaultFile);
  unsigned long long n = 0;
  return crypto_aead_xchacha20poly1305_ietf_encrypt(sealed->data(), &n, content.data(),
                                                    content.size(), nullptr, 0, nullptr, nonce,
                                                    key) == 0;
}

bool Loads(bool legacy, const Bytes& want) {
  Bytes got(kVornPKIVaultContent);
  const int ok = legacy ? VORNPKIVaultLoadLegacy(got.data(), got.size())
                        : VORNPKIVaultLoad(got.data(), got.size());
  return ok == 1 && got == want;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vxm::fuzz::Root& root = vxm::fuzz::Root::Get();
  root.Reset();
  FuzzedDataProvider in(data, size);
  const Seal seal = static_cast<Seal>(in.ConsumeIntegralInRange<int>(kRaw, kLegacy));
  const bool hook = in.ConsumeBool();
  // A change of the sealed file: one byte's bits flipped, its length moved.
  const uint16_t at = in.ConsumeIntegral<uint16_t>();
  const uint8_t flip = in.ConsumeIntegral<uint8_t>();
  const int grow = in.ConsumeIntegralInRange<int>(-2, 2);
  root.Write("/etc.defaults/vorninfo.conf", "support_xa=\"no\"\n");
  root.Write("/proc/sys/kernel/vorn_serial", in.ConsumeRandomLengthString(48));
  root.Write("/proc/sys/kernel/vorn_internal_netif_num", in.ConsumeRandomLengthString(8));
  root.Write("/proc/sys/kernel/vorn_mac_addresses", in.ConsumeRandomLengthString(96));
  root.Write("/proc/cpuinfo", in.ConsumeRandomLengthString(512));
  root.Mkdir("/.system_info");
  Bytes content = in.ConsumeBytes<unsigned char>(kVornPKIVaultContent);
  content.resize(kVornPKIVaultContent);

  bool sealed = false;
  if (seal == kRaw) {
    const std::string raw = in.ConsumeRemainingBytesAsString();
    root.Write(kVornPKIVaultPath, raw, 0400);
  } else if (seal == kCurrent) {
    sealed = VORNPKIVaultFlush(content.data(), content.size()) == 1;
  } else {
    Bytes file;
    sealed = SealLegacy(content, &file);
    if (sealed) root.Write(kVornPKIVaultPath, vxm::fuzz::Bytes(file.data(), file.size()), 0400);
  }
  const bool changed = sealed && (flip != 0 || grow != 0);
  if (changed) {
    const std::string path = root.Host(kVornPKIVaultPath);
    ::chmod(path.c_str(), 0600);
    std::string file(kVornPKIVaultFile, '\0');
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f || std::fread(file.data(), 1, file.size(), f) != file.size()) std::abort();
    std::fclose(f);
    file[at % file.size()] ^= static_cast<char>(flip);
    if (grow > 0) file.append(static_cast<size_t>(grow), '\0');
    if (grow < 0) file.resize(file.size() - static_cast<size_t>(-grow));
    root.Write(kVornPKIVaultPath, file, 0400);
  }

  VORNPKIVaultExists();
  const bool verified = VORNPKIVaultVerify() == 1;
  const bool current = Loads(false, content);
  const bool legacy = Loads(true, content);
  if (sealed && !changed && !(seal == kCurrent ? current && verified : legacy)) std::abort();
  if (changed && (current || legacy || verified)) std::abort();
  if (hook) {
    const int rc = UpdateVornPKIVaultKey();
    // A vault sealed with either key and left whole is under the current
    // key afterwards, with the same content.
    if (sealed && !changed && (rc != 0 || !Loads(false, content))) std::abort();
  }
  return 0;
}
