#include "updater/machine_identity.h"

#include <sodium.h>
#include <sys/auxv.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "core/file_kv.h"
#include "platform/io.h"
#include "platform/sys.h"
#include "updater/secure_bytes.h"
#include "vlibc/conf.h"
#include "vlibc/file.h"
#include "volume/volume.h"

namespace {

constexpr size_t kSerialBuffer = 36;

bool LengthOk(size_t length) {
  return length >= crypto_generichash_BYTES_MIN && length <= crypto_generichash_BYTES_MAX;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  return std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
}

// Twelve hex digits and the line end, nothing else.
bool ParseMac(std::string_view line, unsigned char out[6]) {
  if (line.size() != 13 || line[12] != '\n') return false;
  for (size_t i = 0; i < 12; ++i)
    if (!std::isxdigit(static_cast<unsigned char>(line[i]))) return false;
  for (size_t i = 0; i < 6; ++i)
    out[i] = static_cast<unsigned char>(HexValue(line[2 * i]) * 16 + HexValue(line[2 * i + 1]));
  return true;
}

}  // namespace

int VORNMachineSerialDigest(unsigned char* out, size_t length) {
  if (!SodiumReady()) return 0;
  char xa[255] = "";
  const bool viaCluster =
      VLIBCFileGetKeyValue(VLIBC_DEFAULTS_CONF, "support_xa", xa, sizeof xa, 0) > 0 &&
      std::strcmp(xa, "yes") == 0;
  int (*getter)(char*, int) = viaCluster ? VORNDeviceSerialGet : VORNDSInfoGetPlainSerial;
  char serial[kSerialBuffer] = {};
  if (getter(serial, static_cast<int>(kSerialBuffer)) == -1) return 0;
  // A serial that fills the buffer has no terminator of its own.
  const size_t len = strnlen(serial, kSerialBuffer);
  int rc = crypto_generichash(out, length, reinterpret_cast<const unsigned char*>(serial), len,
                              nullptr, 0) == 0;
  sodium_memzero(serial, sizeof serial);
  return rc;
}

int VORNMachineSerialDigestKey(unsigned char* out, size_t length) {
  return LengthOk(length) ? VORNMachineSerialDigest(out, length) : 0;
}

int VORNMachineSerialDigestNonce(unsigned char* out, size_t length) {
  return LengthOk(length) ? VORNMachineSerialDigest(out, length) : 0;
}

int VORNMachineMacDigest(unsigned char* out, size_t length) {
  if (!LengthOk(length) || !SodiumReady()) return 0;
  unsigned count = 0;
  {
    vxm::UniqueFile f(vxm::sys::fopen("/proc/sys/kernel/vorn_internal_netif_num", "re"));
    if (!f) return 0;
    if (std::fscanf(f.get(), "%u", &count) != 1) count = 0;
  }
  if (count < 1 || count > 65535) return 0;
  SecureBytes macs(static_cast<size_t>(count) * 6);
  if (!macs.get()) return 0;
  vxm::UniqueFile f(vxm::sys::fopen("/proc/sys/kernel/vorn_mac_addresses", "re"));
  if (!f) return 0;
  vlibc::kv::LineReader lines(f.get());
  for (unsigned i = 0; i < count; ++i) {
    if (lines.Next() != 1 || !ParseMac(lines.view(), macs.get() + 6 * i)) return 0;
  }
  return crypto_generichash(out, length, macs.get(), macs.size(), nullptr, 0) == 0;
}

int VORNMachineCpuDigest(unsigned char* out, size_t length) {
  if (!LengthOk(length) || !SodiumReady()) return 0;
  static const char* const kLabels[] = {"CPU implementer", "CPU architecture", "CPU variant",
                                        "CPU part", "CPU revision"};
  vxm::UniqueFile f(vxm::sys::fopen("/proc/cpuinfo", "re"));
  if (!f) return 0;
  crypto_generichash_state state;
  if (crypto_generichash_init(&state, nullptr, 0, length) != 0) return 0;
  vlibc::kv::LineReader lines(f.get());
  while (lines.Next() == 1) {
    const std::string_view line = lines.view();
    for (const char* label : kLabels)
      if (line.find(label) != std::string_view::npos)
        crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(line.data()),
                                  line.size());
  }
  errno = 0;
  const unsigned long hwcap = ::getauxval(AT_HWCAP);
  if (hwcap == 0 && errno == ENOENT) return 0;
  // Its low 32 bits, whatever the word size.
  const uint32_t word = static_cast<uint32_t>(hwcap);
  crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(&word), sizeof word);
  return crypto_generichash_final(&state, out, length) == 0;
}
