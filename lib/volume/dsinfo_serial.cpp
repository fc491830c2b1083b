// The machine's serial numbers, as the kernel, the chassis file and a
// virtual instance publish them, and the getters that ask the cluster first.
#include <fcntl.h>

#include <cstring>

#include "core/file_regular.h"
#include "ha/ha.h"
#include "platform/io.h"
#include "platform/log.h"
#include "platform/sys.h"
#include "vlibc/conf.h"
#include "vlibc/errstate.h"
#include "vlibc/str.h"
#include "volume/volume.h"

namespace {

constexpr const char* kSrc = "dsinfo_serial";
constexpr size_t kSerialMax = 35;

const char* const kKernelSerial[] = {"/proc/sys/kernel/vorn_serial",
                                     "/proc/sys/kernel/vorn_custom_serial"};

// Up to 35 bytes of `path`; -1 open failure, -2 read failure, else 0.
int ReadSerialFile(const char* path, char text[kSerialMax + 1]) {
  std::memset(text, 0, kSerialMax + 1);
  vxm::UniqueFd fd(vxm::sys::open(path, O_RDONLY | O_CLOEXEC));
  if (!fd) return -1;
  if (vxm::io::ReadFull(fd.get(), text, kSerialMax) < 0) return -2;
  return 0;
}

// One line end cut; then copied when it fits, else the caller's buffer is
// cleared and 0x0D00 set (still 0: callers check for an empty serial).
int HandOver(char* text, char* buf, int size) {
  size_t len = std::strlen(text);
  if (len > 0 && text[len - 1] == '\n') text[--len] = '\0';
  if (len < static_cast<size_t>(size)) {
    std::memcpy(buf, text, len + 1);
    return 0;
  }
  std::memset(buf, 0, static_cast<size_t>(size));
  VLIBCErrSet(VLIBC_ERR_BAD_PARAM, kSrc);
  return 0;
}

}  // namespace

int VORNDSInfoGetSerialNumber(char* buf, int size, int kind) {
  if (!buf || size <= 0) {
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, kSrc);
    return -1;
  }
  if (kind != 0 && kind != 1) return -1;
  char text[kSerialMax + 1];
  if (ReadSerialFile(kKernelSerial[kind], text) != 0) return -1;
  return HandOver(text, buf, size);
}

int VORNDSInfoGetPlainSerial(char* buf, int size) {
  return VORNDSInfoGetSerialNumber(buf, size, 0);
}

int VORNDSInfoGetCustomSerial(char* buf, int size) {
  return VORNDSInfoGetSerialNumber(buf, size, 1);
}

int VORNDVXMGetSerialNumber(char* buf, int size) {
  constexpr const char* kDvxmSrc = "vorndvxm_get_serial_number";
  const char* failed = !buf ? "((void *)0) != szSerial" : size <= 0 ? "0 < cbSize" : nullptr;
  if (failed) {
    VXM_LOG_AT(kDvxmSrc, "Invaild Argument (%s)=[%d]\n", failed, 0);
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, kDvxmSrc);
    return -1;
  }
  char text[kSerialMax + 1];
  int rc = ReadSerialFile("/usr/vorn/etc/vorndvxm/serial", text);
  if (rc == -1) {
    VLIBCErrSet(VLIBC_ERR_OPEN, kDvxmSrc);
    return -1;
  }
  if (rc == -2) {
    VLIBCErrSet(VLIBC_ERR_READ, kDvxmSrc);
    return -1;
  }
  return HandOver(text, buf, size);
}

int VORNChassisSerialGet(char* buf, int size) {
  if (!buf || size <= 0) {
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, kSrc);
    return -1;
  }
  vxm::UniqueFile f(vlibc::file::OpenRegularStream("/tmp/vorn-chassis-serial-number"));
  if (!f) {
    VLIBCErrSet(VLIBC_ERR_OPEN, kSrc);
    return -1;
  }
  char line[kSerialMax + 1] = "";
  if (!std::fgets(line, sizeof line, f.get()) || line[0] == '\0') {
    VLIBCErrSet(VLIBC_ERR_READ, kSrc);
    return -1;
  }
  if (VLIBCStrTrim(line, nullptr, nullptr) < 0) return -1;
  std::strncpy(buf, line, static_cast<size_t>(size) - 1);
  buf[size - 1] = '\0';
  return 0;
}

int VORNIsDVXM(void) { return 0; }

namespace {

int DeviceSerial(int custom, char* buf, int size) {
  if (HAIsRunning() == 1) return HAGetSN(custom, buf, size);
  if (VLIBCSupportDualHead()) return -1;
  if (!custom && VORNIsDVXM()) return VORNDVXMGetSerialNumber(buf, size);
  return VORNDSInfoGetSerialNumber(buf, size, custom);
}

}  // namespace

int VORNDeviceSerialGet(char* buf, int size) { return DeviceSerial(0, buf, size); }

int VORNDeviceCustomSerialGet(char* buf, int size) { return DeviceSerial(1, buf, size); }
