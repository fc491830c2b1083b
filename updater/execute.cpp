#include "updater/updt_cmd.h"
#include "updater/updt_log.h"
#include "vlibc/proc.h"

std::string UPDTCommandText(const std::vector<std::string>& argv) {
  std::string text;
  for (const auto& a : argv) {
    if (!text.empty()) text += ' ';
    text += a;
  }
  return text;
}

int UPDTExecute(const std::vector<std::string>& argv) {
  if (argv.empty()) return -1;
  std::vector<char*> vec;
  for (const auto& a : argv) vec.push_back(const_cast<char*>(a.c_str()));
  vec.push_back(nullptr);
  int ret = VLIBCExecv(argv[0].c_str(), vec.data(), 1);
  if (ret == 0) return 0;
  UPDTLogExecuteFailure(UPDTCommandText(argv), ret);
  return -1;
}

void UPDTLogExecuteFailure(const std::string& command, int ret) {
  vxm::log::Syslog(LOG_ERR, "%s(%d): failed to execute cmd=[%s], ret = %d", "UPDTExecute", __LINE__,
                   command.c_str(), ret);
}
