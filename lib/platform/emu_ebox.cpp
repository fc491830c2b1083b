// Expansion-unit chips under a test root. A chip's gpio attribute
// /sys/class/scsi_host/hostN/vorn_pm_gpio is answered by the chip that
// /.emu/gpio/hostN describes (docs/emulation.md): every word written is
// kept there, and what a real chip would give on the next read is put into
// the attribute file as "gpio=0x...".
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/emu.h"
#include "platform/emu_state.h"
#include "platform/io.h"
#include "platform/root.h"

namespace vxm::emu {
namespace {

constexpr std::string_view kAttribute = "/vorn_pm_gpio";

// "hostN" of ".../hostN/vorn_pm_gpio", or "".
std::string HostEntry(const std::string& path) {
  if (path.size() <= kAttribute.size() ||
      path.compare(path.size() - kAttribute.size(), kAttribute.size(), kAttribute) != 0)
    return {};
  const std::string dir = path.substr(0, path.size() - kAttribute.size());
  const std::string entry = dir.substr(dir.rfind('/') + 1);
  return entry.rfind("host", 0) == 0 ? entry : std::string();
}

std::string StatePath(const std::string& entry) { return std::string(kEmuDir) + "/gpio/" + entry; }

std::string Hex(uint64_t n) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "0x%llx", static_cast<unsigned long long>(n));
  return buf;
}

// What the chip answers on the next read: a register's value, or nothing
// (a register the state does not hold gives no "gpio" line).
struct Answer {
  bool changed = false;
  bool present = false;
  uint64_t value = 0;
};

Answer ReadRegister(const StateFile& state, unsigned reg) {
  const std::string key = "reg." + std::to_string(reg);
  Answer a;
  a.changed = true;
  a.present = state.Has(key);
  a.value = state.Num(key, 0);
  return a;
}

// 3xxx: a word of select bits alone (bits 7-9) selects an input register
// for the next read; any other word is the whole output image.
constexpr uint32_t k3xxxSelect = 0x380;

Answer Chip3xxx(StateFile& state, uint32_t word) {
  if (word & k3xxxSelect && !(word & ~k3xxxSelect)) return ReadRegister(state, word >> 7);
  state.Set("output", Hex(word));
  return {};
}

// 9705: data in bits 0-7, write strobe bit 8 and read strobe bit 9 (both
// active low), register 16 + bits 10-13.
Answer Chip9705(StateFile& state, uint32_t word) {
  const unsigned reg = 16 + ((word >> 10) & 0xF);
  if (!(word & 0x100)) state.Set("reg." + std::to_string(reg), Hex(word & 0xFF));
  if (!(word & 0x200)) {
    Answer a = ReadRegister(state, reg);
    a.value &= 0xFF;
    return a;
  }
  return {};
}

}  // namespace

bool IsGpioAttribute(const std::string& platformPath) {
  const std::string entry = HostEntry(platformPath);
  return !entry.empty() && StateFile(StatePath(entry)).exists();
}

int GpioWrite(const std::string& platformPath, uint32_t word) {
  StateFile state(StatePath(HostEntry(platformPath)));
  if (!state.exists()) return errno = ENOENT, -1;
  UniqueFd attr(::open(HostPath(platformPath).c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW));
  if (!attr) return -1;
  const std::string written = state.Get("writes");
  const auto count = static_cast<uint64_t>(
      written.empty() ? 0 : std::count(written.begin(), written.end(), ',') + 1);
  if (state.Has("fail_write_after") && count >= state.Num("fail_write_after", 0))
    return errno = EIO, -1;
  const std::string family = state.Get("family");
  Answer answer;
  if (family == "3xxx")
    answer = Chip3xxx(state, word);
  else if (family == "9705")
    answer = Chip9705(state, word);
  else
    return errno = ENODEV, -1;
  state.Set("writes", (written.empty() ? "" : written + ",") + Hex(word));
  if (answer.changed) {
    const std::string text = answer.present ? "gpio=" + Hex(answer.value) + "\n" : "";
    if (::ftruncate(attr.get(), 0) != 0 || !io::WriteAll(attr.get(), text.data(), text.size()))
      return errno = EIO, -1;
  }
  if (state.Save() != 0) return errno = EIO, -1;
  return static_cast<int>(Hex(word).size());
}

}  // namespace vxm::emu
