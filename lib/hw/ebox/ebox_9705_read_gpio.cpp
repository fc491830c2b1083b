// 9705 registers: every access writes a control word that selects the
// register and drives the read and write strobes (active low).
#include <cstring>

#include "hw/ebox/ebox_9705_internal.h"

namespace {

constexpr const char* kSrcRead = "ebox/ebox_9705_read_gpio";
constexpr const char* kSrcWrite = "ebox/ebox_9705_write_gpio";
constexpr uint32_t kWriteStrobe = 0x100;
constexpr uint32_t kReadStrobe = 0x200;
constexpr uint32_t kIdle = kWriteStrobe | kReadStrobe;
constexpr uint32_t kInvalid = 255;

uint32_t SwapBits(uint32_t v, unsigned a, unsigned b) {
  const uint32_t x = ((v >> a) ^ (v >> b)) & 1;
  return v ^ (x << a | x << b);
}

}  // namespace

namespace vxm::ebox {

std::optional<int> Run9705Preamble(VORNEBoxHandle* h, const Preamble& p, const char* src,
                                   int line) {
  if (!h) {
    VLIBCErrSetEx(VLIBC_ERR_BAD_PARAM, src, line);
    return p.failure;
  }
  switch (ErrorCheck(h)) {
    case Check::kFailed:
      if (p.code) VLIBCErrSetEx(p.code, src, line);
      return p.failure;
    case Check::kInError:
      return p.inError;
    case Check::kGo:
      break;
  }
  return std::nullopt;
}

std::optional<uint32_t> Select9705(VORNEBoxHandle* h, int reg, const char* src, int line) {
  if (!h->GpioAddrGet) {
    VLIBCErrSetEx(VLIBC_ERR_NO_SLOT, src, line);
    return std::nullopt;
  }
  const uint32_t sel = h->GpioAddrGet(h, reg);
  if (sel == kInvalid) {
    VLIBCErrSetEx(VLIBC_ERR_CHILD, src, line);
    return std::nullopt;
  }
  return sel;
}

}  // namespace vxm::ebox

using namespace vxm::ebox;

uint32_t VORNEBox9705GpioAddrGet(VORNEBoxHandle*, int reg) {
  return reg >= 16 && reg <= 30 ? static_cast<uint32_t>(reg - 16) << 10 : kInvalid;
}

int VORNEBox9705ReadGpio(VORNEBoxHandle* h, int reg, uint32_t* value) {
  if (!h || !value) {
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, kSrcRead);
    return 0;
  }
  const uint32_t sel = h->GpioAddrGet ? h->GpioAddrGet(h, reg) : static_cast<uint32_t>(reg);
  // 255 would put data bits and strobes on the lines instead of a select.
  if (sel == kInvalid) {
    VLIBCErrSet(VLIBC_ERR_CHILD, kSrcRead);
    return 0;
  }
  const char* name = VORNEBox9705UniqueGet(h);
  if (!VORNEBoxGpioWrite(h, sel | kIdle) ||
      !VORNEBoxGpioWrite(h, (sel & ~kReadStrobe) | kWriteStrobe) || !ReadGpioValue(h, value)) {
    VLIBCErrSet(VLIBC_ERR_CHILD, kSrcRead);
    return 0;
  }
  if (reg == k9705ControlRegister &&
      (std::strcmp(name, "Vornimax-Ostra") == 0 || std::strcmp(name, "Vornimax-Pelko") == 0 ||
       std::strcmp(name, "Vornimax-Velko") == 0))
    *value = SwapBits(*value, 0, 1);
  if (!VORNEBoxGpioWrite(h, sel | kIdle)) {
    VLIBCErrSet(VLIBC_ERR_CHILD, kSrcRead);
    return 0;
  }
  return 1;
}

int VORNEBox9705WriteGpio(VORNEBoxHandle* h, uint32_t value) {
  if (!h) {
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, kSrcWrite);
    return 0;
  }
  const uint32_t sel20 = h->GpioAddrGet ? h->GpioAddrGet(h, k9705ControlRegister) : 0;
  const char* name = VORNEBox9705UniqueGet(h);
  uint32_t w = value | kIdle;
  // This unit wires the two RAID-ready LED lines the other way round.
  if ((value & sel20) && std::strcmp(name, "Vornimax-Velko") == 0) w = SwapBits(w, 2, 3);
  const uint32_t words[] = {w, w & ~kWriteStrobe, w | kIdle};
  for (uint32_t word : words) {
    if (!VORNEBoxGpioWrite(h, word)) {
      VLIBCErrSet(VLIBC_ERR_CHILD, kSrcWrite);
      return 0;
    }
  }
  return 1;
}
