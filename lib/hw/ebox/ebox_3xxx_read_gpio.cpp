// 3xxx registers: a select word picks an input register for the next read;
// the outputs are one write-only image, rebuilt from three input registers
// before each change.
#include <cstring>

#include "hw/ebox/ebox_internal.h"

namespace {

constexpr const char* kSrcRead = "ebox/ebox_3xxx_read_gpio";
constexpr const char* kSrcWrite = "ebox/ebox_3xxx_write_gpio";
constexpr const char* kSrcImage = "ebox/ebox_3xxx_all_input_info_get";

}  // namespace

using namespace vxm::ebox;

uint32_t VORNEBox3xxxGpioAddrGet(VORNEBoxHandle*, int reg) {
  return static_cast<uint32_t>(reg) << 7;
}

int VORNEBox3xxxReadGpio(VORNEBoxHandle* h, int reg, uint32_t* value) {
  if (!h || !value || reg == 0) {
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, kSrcRead);
    return 0;
  }
  const uint32_t select = h->GpioAddrGet ? h->GpioAddrGet(h, reg) : static_cast<uint32_t>(reg);
  if (!VORNEBoxGpioWrite(h, select) || !ReadGpioValue(h, value)) {
    VLIBCErrSet(VLIBC_ERR_CHILD, kSrcRead);
    return 0;
  }
  return 1;
}

int VORNEBox3xxxWriteGpio(VORNEBoxHandle* h, uint32_t value) {
  if (!h) {
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, kSrcWrite);
    return 0;
  }
  if (h->GpioValueHook) value = h->GpioValueHook(h, value);
  value |= h->GpioAddrGet ? h->GpioAddrGet(h, 0) : 0;
  if (!VORNEBoxGpioWrite(h, value)) {
    VLIBCErrSet(VLIBC_ERR_CHILD, kSrcWrite);
    return 0;
  }
  return 1;
}

int VORNEBox3xxxIsPowerOn(VORNEBoxHandle* h, uint32_t* input) {
  if (!h) return -1;
  if (auto rc = CheckFirst(h, -1, 1)) return *rc;
  uint32_t value = 0;
  if (input)
    value = *input;
  else if (!VORNEBoxGpioInfoGet(4, h, &value, 1))
    return -1;
  return value & 0x2 ? 0 : 1;
}

int VORNEBox3xxxAllInputInfoGet(VORNEBoxHandle* h, uint32_t* image) {
  if (!h || !image) return 0;
  *image = 0;
  char unique[kAttrSize], emid[kAttrSize];
  if (!InfoAttr(h, "Unique", unique) || !InfoAttr(h, "EMID", emid)) return 0;
  int regA = 3;
  // Further chips of these units show their outputs in register 6.
  if ((LeadingPart(unique, "Ilmar") || LeadingPart(unique, "Kessa") ||
       LeadingPart(unique, "Halvet")) &&
      std::strcmp(emid, "0") != 0 && emid[0] != '\0')
    regA = 6;
  uint32_t a = 0;
  if (!VORNEBoxGpioInfoGet(regA, h, &a, 0)) return 0;
  if (!h->IsPowerOn) {
    VXM_LOG_AT(kSrcImage, "IsPowerOn is not implemented");
    return 0;
  }
  // A unit that is off has no output picture.
  if (h->IsPowerOn(h, &a) != 1) return 0;
  *image |= a >> 2;
  uint32_t r4 = 0, r5 = 0;
  if (!VORNEBoxGpioInfoGet(4, h, &r4, 0)) return 0;
  *image |= ((r4 >> 3) & 1) << 5 | ((r4 >> 4) & 1) << 10;
  if (!VORNEBoxGpioInfoGet(5, h, &r5, 0)) return 0;
  *image |= ((r5 >> 2) & 3) << 11 | ((r5 >> 4) & 1) << 15;
  return 1;
}
