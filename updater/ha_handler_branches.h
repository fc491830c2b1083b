// The branches the cluster pre-hooks insert into the partner's message
// handler, each as one GNU sed program: an address that matches the
// existing branch label and an `i` command whose text is the new branch.
#pragma once

#include <string>

// P_CHKREQ: check a patch for the partner and answer it.
std::string UPDTHandlerProgramCheckRequest();
// START: start the passive node's upgrade.
std::string UPDTHandlerProgramStart();
// UPDT_PRE: wait for this node's turn; inserted before "STRUCT  ".
std::string UPDTHandlerProgramUpdatePre();
