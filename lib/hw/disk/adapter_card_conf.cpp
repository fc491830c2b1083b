// Whether a card model supports an attribute on this machine, from the
// per-machine list made once out of the adapter-card configuration.
#include <strings.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "hw/disk/disk_internal.h"
#include "platform/sys.h"
#include "vlibc/errstate.h"
#include "vlibc/file.h"
#include "vlibc/str.h"

namespace {

constexpr const char* kSrc = "external/external_adapter_card_conf";
constexpr const char* kConf = "/usr/vorn/etc.defaults/adapter_cards.conf";
constexpr const char* kMachineList = "/run/adapter_cards.conf";

int GenerateMachineList(const char* model) {
  struct stat st;
  if (vxm::sys::stat(kConf, &st) != 0) {
    VXM_LOG_SRC(LOG_ERR, kSrc, "%s does not exist!", kConf);
    return -1;
  }
  vlibc::SzHash pairs(1024);
  if (!pairs) {
    VXM_LOG_SRC(LOG_ERR, kSrc, "failed to alloc hash, " VLIBC_ERR_FMT, VLIBC_ERR_ARGS);
    return -1;
  }
  vlibc::SzList sections(1024);
  if (!sections) {
    VXM_LOG_SRC(LOG_ERR, kSrc, "failed to alloc list, " VLIBC_ERR_FMT, VLIBC_ERR_ARGS);
    return -1;
  }
  if (VLIBCFileEnumSection(kConf, sections.addr()) <= 0) {
    VXM_LOG_SRC(LOG_ERR, kSrc, "did not get any section, " VLIBC_ERR_FMT, VLIBC_ERR_ARGS);
    return -1;
  }
  for (int i = 0; i < sections.count(); ++i) {
    const char* section = sections[i];
    char value[32];
    if (VLIBCFileGetSectionValue(kConf, section, model, value, sizeof value) != 0)
      std::snprintf(value, sizeof value, "%s", "no");
    if (VLIBCSzHashSetValue(pairs.addr(), section, value) < 0) {
      VXM_LOG_SRC(LOG_ERR, kSrc, "failed to set key-value pair %s-%s", section, value);
      return -1;
    }
  }
  if (VLIBCFileSetPair(kMachineList, pairs.get(), "%s=%s\n") != 0) {
    VXM_LOG_SRC(LOG_ERR, kSrc, "failed to set pairs to %s", kMachineList);
    return -1;
  }
  return 0;
}

}  // namespace

int VORNAdapterCardConfGet(const char* szCardModel, const char* szAttr) {
  if (!szCardModel || !szAttr) {
    VXM_LOG_SRC(LOG_ERR, kSrc, "device path should not be NULL");
    return -1;
  }
  char model[32];
  if (VORNHwVersionGet(model, sizeof model) != 0) {
    VXM_LOG_SRC(LOG_ERR, kSrc, "Failed to get model name");
    return -1;
  }
  if (VLIBCStrTrimSpace(model, nullptr) < 0) {
    VXM_LOG_SRC(LOG_ERR, kSrc, "Failed to strip model name [%s]", model);
    return -1;
  }
  if (VLIBCFileIsFile(kMachineList) != 1 && GenerateMachineList(model) != 0) {
    VXM_LOG_SRC(LOG_ERR, kSrc, "failed to generate supported list conf");
    return -1;
  }
  const std::string key = std::string(szCardModel) + "_" + szAttr;
  char value[32];
  if (VLIBCFileGetKeyValue(kMachineList, key.c_str(), value, sizeof value, 0) <= 0) {
    VXM_LOG_SRC(LOG_ERR, kSrc, "failed to get %s value of %s in %s", szAttr, szCardModel,
                kMachineList);
    return -1;
  }
  return strcasecmp(value, "yes") == 0 ? 1 : 0;
}
