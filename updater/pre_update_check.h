// The check run with -p before an update is offered to the user: a chain of
// blocking and warning checks whose verdict goes to /tmp/customized_reason.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "updater/version.h"

// 0: go ahead, nothing to tell; 62: blocked, warnings to show, or the
// check itself failed (then the verdict file has no can_continue).
int UPDTPreUpdateCheck(void);
// The package-room rule for the warning: 0 when an internal volume has
// room for the packages (or there is none), else non-zero.
int CheckPackageSizeFullVolume(const UPDTPatchVersion* patch);

// A text of the strings file with each "%s" replaced in turn by the next
// argument; a "%s" beyond the arguments becomes empty, extra arguments are
// left out, every other '%' stays as it is. The text is never a format.
std::string UPDTFillTemplate(std::string_view text, const std::vector<std::string_view>& args);
