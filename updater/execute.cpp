#include "core/command.h"
#include "updater/updt_cmd.h"
#include "updater/updt_log.h"

std::string UPDTCommandText(const std::vector<std::string>& argv) {
  return vlibc::CommandText(argv);
}

int UPDTExecute(const std::vector<std::string>& argv) {
  if (argv.empty()) return -1;
  vlibc::CommandResult r = vlibc::RunCommand(argv, VLIBC_FORK_NULL_STDIO);
  if (r.ok()) return 0;
  UPDTLogExecuteFailure(r.text, r.exitCode());
  return -1;
}

void UPDTLogExecuteFailure(const std::string& command, int ret) {
  vxm::log::Syslog(LOG_ERR, "%s(%d): failed to execute cmd=[%s], ret = %d", "UPDTExecute", __LINE__,
                   command.c_str(), ret);
}
