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
  VXM_LOG_OP(LOG_ERR, "UPDTExecute", "failed to execute cmd=[%s], ret = %d", command.c_str(), ret);
}
