// The 512-byte SMART data and thresholds, and the attributes inside them.
#include <fcntl.h>

#include <cstdio>
#include <cstdlib>

#include "hw/smart/smart_internal.h"
#include "platform/io.h"
#include "platform/sys.h"

namespace {

constexpr const char* kSrcParse = "smartctl/smartctl_attrib_raw_value_parse";
constexpr const char* kFunc = "SmartDataRead";
constexpr int kAttributes = 30;
constexpr int kAttributeSize = 12;

// The raw value of the first entry with this id, or -1.
int AttributeRaw(const char* values, int id) {
  if (!values) return -1;
  const auto* p = reinterpret_cast<const unsigned char*>(values);
  for (int i = 0; i < kAttributes; ++i) {
    const unsigned char* entry = p + 2 + i * kAttributeSize;
    if (entry[0] != id) continue;
    char text[16];
    VORNSmartAttribRawValueParse(text, entry);
    return std::atoi(text);
  }
  return -1;
}

}  // namespace

unsigned char VORNSmartChecksum(const unsigned char* pBlock) {
  unsigned char sum = 0;
  for (int i = 0; i < 512; ++i) sum = static_cast<unsigned char>(sum + pBlock[i]);
  return sum;
}

long long VORNSmartAttribRawValueParse(char* szBuf, const unsigned char* pAttr) {
  if (!szBuf || !pAttr) {
    VXM_LOG_SRC(LOG_ERR, kSrcParse, "Invalid input !");
    return -1;
  }
  const unsigned char* raw = pAttr + 5;
  if (pAttr[0] == 190 || pAttr[0] == 194) {
    // Temperatures: the current reading alone; the other bytes hold the
    // lowest and highest seen.
    std::snprintf(szBuf, 21, "%d", raw[0]);
    return raw[0];
  }
  long long value = 0;
  for (int i = 5; i >= 0; --i) value = value << 8 | raw[i];
  std::snprintf(szBuf, 21, "%lld", value);
  return value;
}

int VORNSmartValuesRead(const char* szDiskPath, int fd, char* pValues) {
  const VORNSmartCommandInterface send = VORNSmartCommandInterfaceGet(szDiskPath);
  if (send == sas_command_interface) return -1;
  return send(fd, VORN_SMART_READ_VALUES, pValues);
}

int SmartDataRead(const char* szDevPath, char* pValues, char* pThresholds) {
  if (!szDevPath || !pValues) {
    SMART_FUNC_LOG(kFunc, "Bad parameter");
    return -1;
  }
  vxm::UniqueFd fd(vxm::sys::open(szDevPath, O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!fd) {
    SMART_FUNC_LOG(kFunc, "open device %s fail", szDevPath);
    return -1;
  }
  if (VORNSmartValuesRead(szDevPath, fd.get(), pValues) != 0 &&
      VORNSmartValuesRead(szDevPath, fd.get(), pValues) != 0) {
    SMART_FUNC_LOG(kFunc, "read value %s fail", szDevPath);
    return -1;
  }
  if (pThresholds) {
    const VORNSmartCommandInterface send = VORNSmartCommandInterfaceGet(szDevPath);
    if (send == sas_command_interface ||
        send(fd.get(), VORN_SMART_READ_THRESHOLDS, pThresholds) != 0 ||
        VORNSmartChecksum(reinterpret_cast<unsigned char*>(pThresholds)) != 0) {
      SMART_FUNC_LOG(kFunc, "read threshhold %s fail", szDevPath);
      return -1;
    }
  }
  return 0;
}

int VORNSmartTemperature194Get(const char* pSmartData) { return AttributeRaw(pSmartData, 194); }

int VORNSmartTemperature190Get(const char* pSmartData) { return AttributeRaw(pSmartData, 190); }
