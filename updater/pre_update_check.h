// The check run with -p before an update is offered to the user.
#pragma once

int UPDTPreUpdateCheck(void);
