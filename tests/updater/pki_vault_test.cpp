// The machine identity digests and the vault's move from the legacy key to
// the current one, against digests computed outside the code (BLAKE2b of
// the fixture's bytes) and libsodium's cipher.
#include "updater/pki_vault.h"

#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/auxv.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "support/child.h"
#include "support/root.h"
#include "updater/hook_actions.h"
#include "updater/machine_identity.h"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes Hex(const std::string& hex) {
  Bytes out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

std::string ToHex(const Bytes& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

const char kCpuinfo[] =
    "processor\t: 0\nCPU implementer\t: 0x41\nCPU architecture: 8\nCPU variant\t: 0x0\n"
    "CPU part\t: 0xd03\nCPU revision\t: 4\nBogoMIPS\t: 100.00\n";
// BLAKE2b of "1234ABCD5678" (16 and 24 bytes), of the two MAC addresses'
// twelve bytes, of the empty text, and the legacy key over the serial, MAC
// and whole-cpuinfo digests (Python's hashlib).
const char kSerial16[] = "72af3c5d0a2fee32b286277bc04cccb1";
const char kSerial24[] = "38351f8c48ea7435398ede77aae0a7f6c622e8114fbeb96a";
const char kMac16[] = "6d9e78427fb2e5c62bf1a243b0adf91e";
const char kEmpty16[] = "cae66941d9efbd404e4d88758ea67670";
const char kLegacyKey[] = "14f58e3cd380eb18d6e8399eed7b43d37c3c357a9463a6446253c83feba0c0e1";

// The machine whose identity the constants above hash.
void WriteMachine(const vxm::test::TestRoot& root) {
  root.Write("/etc.defaults/vorninfo.conf", "support_xa=\"no\"\n");
  root.Write("/proc/sys/kernel/vorn_serial", "1234ABCD5678\n");
  root.Write("/proc/sys/kernel/vorn_internal_netif_num", "2\n");
  root.Write("/proc/sys/kernel/vorn_mac_addresses", "001132aabbcc\n001132AABBCD\n001132000000\n");
  root.Write("/proc/cpuinfo", kCpuinfo);
  root.Mkdir("/.system_info");
}

// The processor digest: the labelled lines and the low 32 bits of this
// process's hardware capability word.
Bytes CpuDigest16() {
  std::string lines =
      "CPU implementer\t: 0x41\nCPU architecture: 8\nCPU variant\t: 0x0\nCPU part\t: 0xd03\n"
      "CPU revision\t: 4\n";
  uint32_t hwcap = static_cast<uint32_t>(::getauxval(AT_HWCAP));
  lines.append(reinterpret_cast<const char*>(&hwcap), sizeof hwcap);
  Bytes cpu(16);
  crypto_generichash(cpu.data(), cpu.size(), reinterpret_cast<const unsigned char*>(lines.data()),
                     lines.size(), nullptr, 0);
  return cpu;
}

// The current key over the serial, MAC and processor digests.
Bytes CurrentKey() {
  const Bytes cpu = CpuDigest16();
  Bytes in = Hex(kSerial16);
  Bytes mac = Hex(kMac16);
  in.insert(in.end(), mac.begin(), mac.end());
  in.insert(in.end(), cpu.begin(), cpu.end());
  Bytes key(32);
  crypto_generichash(key.data(), key.size(), in.data(), in.size(), nullptr, 0);
  return key;
}

class MachineIdentity : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GE(sodium_init(), 0);
    WriteMachine(root_);
  }

  static Bytes Content() {
    Bytes c(kVornPKIVaultContent);
    for (size_t i = 0; i < c.size(); ++i) c[i] = static_cast<unsigned char>(i * 7 + 3);
    return c;
  }

  static std::string Seal(const Bytes& content, const Bytes& key) {
    Bytes nonce = Hex(kSerial24);
    std::string out(content.size() + crypto_aead_xchacha20poly1305_ietf_ABYTES, '\0');
    unsigned long long n = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(reinterpret_cast<unsigned char*>(out.data()), &n,
                                               content.data(), content.size(), nullptr, 0, nullptr,
                                               nonce.data(), key.data());
    return out;
  }

  static bool Opens(const std::string& sealed, const Bytes& key, Bytes* content) {
    Bytes nonce = Hex(kSerial24);
    content->assign(kVornPKIVaultContent, 0);
    unsigned long long n = 0;
    return sealed.size() == kVornPKIVaultFile &&
           crypto_aead_xchacha20poly1305_ietf_decrypt(
               content->data(), &n, nullptr, reinterpret_cast<const unsigned char*>(sealed.data()),
               sealed.size(), nullptr, 0, nonce.data(), key.data()) == 0;
  }

  vxm::test::TestRoot root_;
};

Bytes Digest(int (*fn)(unsigned char*, size_t), size_t n, int* rc) {
  Bytes out(n);
  *rc = fn(out.data(), n);
  return out;
}

TEST_F(MachineIdentity, DigestsMatchIndependentHashes) {
  int rc = 0;
  EXPECT_EQ(Digest(VORNMachineSerialDigestKey, 16, &rc), Hex(kSerial16));
  EXPECT_EQ(rc, 1);
  EXPECT_EQ(Digest(VORNMachineSerialDigestNonce, 24, &rc), Hex(kSerial24));
  EXPECT_EQ(rc, 1);
  // Two interfaces: the third line is not read; upper case scans as lower.
  EXPECT_EQ(Digest(VORNMachineMacDigest, 16, &rc), Hex(kMac16));
  EXPECT_EQ(rc, 1);
}

// Every entry point that computes an identity digest or key, by name.
struct Entry {
  const char* name;
  int (*fn)(unsigned char*, size_t);
};
const Entry kEntries[] = {
    {"VORNMachineSerialDigest", VORNMachineSerialDigest},
    {"VORNMachineSerialDigestKey", VORNMachineSerialDigestKey},
    {"VORNMachineSerialDigestNonce", VORNMachineSerialDigestNonce},
    {"VORNMachineMacDigest", VORNMachineMacDigest},
    {"VORNMachineCpuDigest", VORNMachineCpuDigest},
    {"VORNPKIVaultKeyGet", [](unsigned char* out, size_t) { return VORNPKIVaultKeyGet(out); }},
};

// The entry points in a program that never initialised libsodium itself:
// each runs alone in a fresh process, so that one that aborts shows as a
// failure of its own.
TEST(MachineIdentityUninitialised, EveryEntryPointWorks) {
  ASSERT_GE(sodium_init(), 0);  // here only, for the expected values
  const std::string want[] = {
      kSerial16, kSerial16, kSerial24, kMac16, ToHex(CpuDigest16()), ToHex(CurrentKey())};
  static_assert(std::size(want) == std::size(kEntries));
  for (size_t i = 0; i < std::size(kEntries); ++i) {
    SCOPED_TRACE(kEntries[i].name);
    EXPECT_EQ(vxm::test::RunTestAlone(
                  "MachineIdentityUninitialised.DISABLED_Entry",
                  {std::string("VXM_ENTRY=") + kEntries[i].name, "VXM_WANT=" + want[i]}),
              "");
  }
}

// Calls the entry point VXM_ENTRY and compares its output with VXM_WANT
// (hex); no libsodium call of its own.
TEST(MachineIdentityUninitialised, DISABLED_Entry) {
  const std::string name = std::getenv("VXM_ENTRY");
  const std::string want = std::getenv("VXM_WANT");
  vxm::test::TestRoot root;
  WriteMachine(root);
  for (const Entry& e : kEntries) {
    if (name != e.name) continue;
    Bytes out(want.size() / 2);
    EXPECT_EQ(e.fn(out.data(), out.size()), 1);
    EXPECT_EQ(ToHex(out), want);
    return;
  }
  ADD_FAILURE() << "no entry point " << name;
}

TEST_F(MachineIdentity, OutputLengthBounds) {
  struct Case {
    size_t length;
    int expected;
  } cases[] = {{15, 0}, {16, 1}, {64, 1}, {65, 0}};
  for (auto fn : {VORNMachineSerialDigestKey, VORNMachineSerialDigestNonce, VORNMachineMacDigest,
                  VORNMachineCpuDigest}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.length);
      int rc = -1;
      Digest(fn, c.length, &rc);
      EXPECT_EQ(rc, c.expected);
    }
  }
}

TEST_F(MachineIdentity, MacAddressFileCases) {
  struct Case {
    const char* count;
    const char* lines;
    int expected;
  } cases[] = {
      {"0\n", "001132aabbcc\n", 0},
      {"65536\n", "001132aabbcc\n", 0},
      {"x\n", "001132aabbcc\n", 0},
      {"2\n", "001132aabbcc\n", 0},       // the file ends early
      {"1\n", "00:11:32:aa:bb:cc\n", 0},  // separators
      {"1\n", "001132aabbc\n", 0},        // short line
      {"1\n", "001132aabbccd\n", 0},      // long line
      {"1\n", "00113zaabbcc\n", 0},       // not hex
      {"1\n", "001132aabbcc\n001132aabbcd\n", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.count) + c.lines);
    root_.Write("/proc/sys/kernel/vorn_internal_netif_num", c.count);
    root_.Write("/proc/sys/kernel/vorn_mac_addresses", c.lines);
    int rc = -1;
    Digest(VORNMachineMacDigest, 16, &rc);
    EXPECT_EQ(rc, c.expected);
  }
}

TEST_F(MachineIdentity, EmptySerialHashesTheEmptyInput) {
  root_.Write("/proc/sys/kernel/vorn_serial", "\n");
  int rc = 0;
  EXPECT_EQ(Digest(VORNMachineSerialDigestKey, 16, &rc), Hex(kEmpty16));
  EXPECT_EQ(rc, 1);
  root_.Remove("/proc/sys/kernel/vorn_serial");
  Digest(VORNMachineSerialDigestKey, 16, &rc);
  EXPECT_EQ(rc, 0);
}

TEST_F(MachineIdentity, CurrentKeyAndCpuDigestWithoutTheFile) {
  Bytes key(32);
  ASSERT_EQ(VORNPKIVaultKeyGet(key.data()), 1);
  EXPECT_EQ(key, CurrentKey());
  root_.Remove("/proc/cpuinfo");
  EXPECT_EQ(VORNPKIVaultKeyGet(key.data()), 0);
}

TEST_F(MachineIdentity, HookMovesLegacyVaultToCurrentKey) {
  const Bytes content = Content();
  root_.Write(kVornPKIVaultPath, Seal(content, Hex(kLegacyKey)), 0600);
  root_.Write("/var/packages/Docker/target/lib/libvornpki.so", "lib");
  root_.Write("/var/packages/SwiftlyServer/target/lib/libvornpki.so.6", "lib");
  ASSERT_EQ(UpdateVornPKIVaultKey(), 0);
  Bytes out;
  ASSERT_TRUE(Opens(root_.Read(kVornPKIVaultPath), CurrentKey(), &out));
  EXPECT_EQ(out, content);
  EXPECT_EQ(VORNPKIVaultVerify(), 1);
  struct stat st;
  ASSERT_EQ(::stat(root_.Host(kVornPKIVaultPath).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0400u);
  EXPECT_FALSE(root_.Exists("/var/packages/Docker/target/lib/libvornpki.so"));
  EXPECT_FALSE(root_.Exists("/var/packages/SwiftlyServer/target/lib/libvornpki.so.6"));
}

TEST_F(MachineIdentity, CurrentVaultIsLeftAsItIs) {
  const std::string sealed = Seal(Content(), CurrentKey());
  root_.Write(kVornPKIVaultPath, sealed, 0644);
  root_.Write("/var/packages/Docker/target/lib/libvornpki.so", "lib");
  ASSERT_EQ(UpdateVornPKIVaultKey(), 0);
  EXPECT_EQ(root_.Read(kVornPKIVaultPath), sealed);
  EXPECT_TRUE(vxm::test::Contains(root_.SyslogLines(), "new vault, skip update"));
  EXPECT_TRUE(root_.Exists("/var/packages/Docker/target/lib/libvornpki.so"));
  struct stat st;
  ASSERT_EQ(::stat(root_.Host(kVornPKIVaultPath).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0400u);  // permissions set again
}

TEST_F(MachineIdentity, VaultsThatCannotMoveAreLeftAlone) {
  const std::string legacy = Seal(Content(), Hex(kLegacyKey));
  Bytes otherKey(32, 0x5A);
  struct Case {
    const char* name;
    std::string file;  // empty: a FIFO in the vault's place
    const char* line;
  } cases[] = {
      {"511 bytes", legacy.substr(0, 511), "invalid Vault: st_size"},
      {"513 bytes", legacy + "x", "invalid Vault: st_size"},
      {"neither key", Seal(Content(), otherKey), "fail to decrypt vault"},
      {"FIFO", "", "invalid Vault: !S_ISREG"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    root_.Remove("/.emu/syslog");
    root_.Remove(kVornPKIVaultPath);
    if (c.file.empty())
      ASSERT_EQ(::mkfifo(root_.Host(kVornPKIVaultPath).c_str(), 0600), 0);
    else
      root_.Write(kVornPKIVaultPath, c.file, 0400);
    root_.Write("/var/packages/Docker/target/lib/libvornpki.so", "lib");
    // Bounded: a hook that waits on the vault must fail, not hang.
    EXPECT_EQ(vxm::test::RunInChild(
                  [] {
                    int rc = UpdateVornPKIVaultKey();
                    return rc == -1 ? std::string() : "returned " + std::to_string(rc);
                  },
                  std::chrono::seconds(10)),
              "");
    if (c.file.empty())
      EXPECT_TRUE(std::filesystem::is_fifo(root_.Host(kVornPKIVaultPath)));
    else
      EXPECT_EQ(root_.Read(kVornPKIVaultPath), c.file);
    EXPECT_TRUE(vxm::test::Contains(root_.SyslogLines(), c.line));
    EXPECT_TRUE(vxm::test::Contains(root_.SyslogLines(), "UpdateVornPKIVaultKey fail (load)"));
    EXPECT_TRUE(root_.Exists("/var/packages/Docker/target/lib/libvornpki.so"));
  }
  root_.Remove(kVornPKIVaultPath);
  EXPECT_EQ(UpdateVornPKIVaultKey(), -1);  // no vault: the soft hook fails
}

TEST_F(MachineIdentity, WrongContentLengthTouchesNothing) {
  const std::string legacy = Seal(Content(), Hex(kLegacyKey));
  root_.Write(kVornPKIVaultPath, legacy, 0400);
  Bytes buf(kVornPKIVaultContent + 1);
  EXPECT_EQ(VORNPKIVaultLoadLegacy(buf.data(), 495), 0);
  EXPECT_EQ(VORNPKIVaultLoad(buf.data(), 497), 0);
  EXPECT_EQ(VORNPKIVaultFlush(buf.data(), 495), 0);
  EXPECT_EQ(root_.Read(kVornPKIVaultPath), legacy);
  EXPECT_EQ(VORNPKIVaultLoadLegacy(buf.data(), kVornPKIVaultContent), 1);
}

TEST_F(MachineIdentity, CutFlushKeepsTheOldVault) {
  const std::string legacy = Seal(Content(), Hex(kLegacyKey));
  root_.Write(kVornPKIVaultPath, legacy, 0400);
  // A file-size limit cuts the write after 100 bytes, as a full disk would.
  std::string failure = vxm::test::RunInChild([] {
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit lim {
      100, 100
    };
    ::setrlimit(RLIMIT_FSIZE, &lim);
    Bytes content = Content();
    return VORNPKIVaultFlush(content.data(), content.size()) == 0 ? std::string()
                                                                  : "flush succeeded";
  });
  EXPECT_EQ(failure, "");
  EXPECT_EQ(root_.Read(kVornPKIVaultPath), legacy);
  for (const auto& e : std::filesystem::directory_iterator(root_.Host("/.system_info")))
    EXPECT_EQ(e.path().filename(), "Sone.9");
}

}  // namespace
