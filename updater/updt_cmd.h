// Command utilities shared by the update driver and the boot-device code.
#pragma once

#include <string>
#include <vector>

#include "vlibc/cksum.h"

// Runs argv[0] (a platform path) with the arguments that follow, which
// the caller has already passed through vxm::ChildArg where they are
// paths; the child has /dev/null on its standard streams. 0 when it exits
// with 0; else logs the command and gives -1 (a child killed by a signal
// counts as a failure).
int UPDTExecute(const std::vector<std::string>& argv);
// The command as it is logged.
std::string UPDTCommandText(const std::vector<std::string>& argv);
// The line UPDTExecute logs for a command that failed with `ret`.
void UPDTLogExecuteFailure(const std::string& command, int ret);
// mv -f; 0 or -1.
int UPDTMoveFile(const char* source, const char* destination);
